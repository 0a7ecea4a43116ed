#pragma once
// The bottom bar's tabs, in order: route and label.

namespace zarnel {

struct Tab {
    const char* route;
    const char* label;
};

inline constexpr Tab TABS[] = {
    {"home", "হোম"},
    {"orders", "অর্ডার"},
    {"team", "টিম"},
    {"profile", "প্রোফাইল"},
};

} // namespace zarnel
