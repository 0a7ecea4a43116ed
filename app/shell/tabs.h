#pragma once
// The bottom bar's tabs, in order: route, icon and label.

namespace zarnel {

struct Tab {
    const char* route;
    const char* icon;
    const char* label;
};

inline constexpr Tab TABS[] = {
    {"home", "home", "হোম"},
    {"orders", "orders", "অর্ডার"},
    {"team", "team", "টিম"},
    {"profile", "user", "প্রোফাইল"},
};

} // namespace zarnel
