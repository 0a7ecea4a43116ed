#pragma once
// A page's state: one small object made a child of the page, so it ends with
// the page and a later page starts afresh. Screens define it as a plain
// QObject subclass holding what the page needs between its events.
#include <QObject>
#include <QWidget>

namespace zarnel::ui {

// The state of type S that `page` holds, or nullptr.
template <class S> S* page_state(const QWidget* page) {
    if (!page) return nullptr;
    for (QObject* c : page->children())
        if (auto* s = dynamic_cast<S*>(c)) return s;
    return nullptr;
}

} // namespace zarnel::ui
