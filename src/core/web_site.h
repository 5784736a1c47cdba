#pragma once
// The program's web site and its pages, named here once. The name is a
// placeholder under the reserved ".example" domain: no address the program
// shows or opens can lead to somebody else's site.
#include <string>

namespace morv {

inline constexpr const char* kWebSite = "https://morv.example/";

// A page of the site: WebPage("html/help.html").
inline std::string WebPage(const char* page) { return std::string(kWebSite) + page; }

}  // namespace morv
