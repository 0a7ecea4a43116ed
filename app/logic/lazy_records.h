#pragma once
// The records of a long list in a reply, read one by one as they are asked
// for: a page shows the few that are on screen, and reading all of them
// first would cost it as many as the reply holds. Entries that are not
// objects are left out, as reading them all would; the index counts the
// objects only.
#include <QJsonArray>
#include <QList>

namespace zarnel::proto {

template <class T> class LazyRecords {
public:
    LazyRecords() = default;
    explicit LazyRecords(const QJsonArray& list) : list_(list) {
        objects_.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i).isObject()) objects_.append(i);
    }
    qsizetype size() const { return objects_.size(); }
    bool isEmpty() const { return objects_.isEmpty(); }
    // The record at `i` (0 <= i < size()), read now.
    T at(qsizetype i) const { return T::of(list_.at(objects_.at(i)).toObject()); }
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
    QList<qsizetype> objects_; // where the objects are in `list_`
};

} // namespace zarnel::proto
