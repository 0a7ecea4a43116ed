#pragma once
// The records of a long list in a reply, read one by one as they are asked
// for: a page shows the few that are on screen, and reading all of them
// first would cost it as many as the reply holds. Entries that are not
// objects are left out, as reading them all would; the index counts the
// objects only.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <algorithm>

namespace zarnel::proto {

template <class T> class LazyRecords {
public:
    LazyRecords() = default;
    explicit LazyRecords(const QJsonArray& list) : list_(list), size_(list.size()) {
        // Where the objects are is kept only when some entry is not one: a
        // list of records alone needs no index, and costs none.
        // Read through the array's own iterator: a look at each entry's
        // type, without a copy of it.
        const auto all_objects = std::all_of(list.constBegin(), list.constEnd(),
                                             [](const auto& v) { return v.isObject(); });
        if (all_objects) return;
        objects_.reserve(list.size());
        qsizetype k = 0;
        for (auto it = list.constBegin(); it != list.constEnd(); ++it, ++k)
            if ((*it).isObject()) objects_.append(k);
        size_ = objects_.size();
        indexed_ = true;
    }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // The record at `i` (0 <= i < size()), read now.
    T at(qsizetype i) const { return T::of(list_.at(indexed_ ? objects_.at(i) : i).toObject()); }
    T operator[](qsizetype i) const { return at(i); }

    // Each record in turn, read as it is reached.
    class Iterator {
    public:
        Iterator(const LazyRecords* of, qsizetype i) : of_(of), i_(i) {}
        T operator*() const { return of_->at(i_); }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return i_ != o.i_; }

    private:
        const LazyRecords* of_;
        qsizetype i_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    QJsonArray list_;          // shares the reply's parsed text, not a copy of it
    qsizetype size_ = 0;       // objects in `list_`
    bool indexed_ = false;     // some entries are no objects: `objects_` says where they are
    QList<qsizetype> objects_; // where the objects are in `list_`, when indexed
};

// A record read as it is, for lists whose fields the page names itself.
struct Record {
    QJsonObject fields;
    static Record of(const QJsonObject& o) { return {o}; }
};

} // namespace zarnel::proto
