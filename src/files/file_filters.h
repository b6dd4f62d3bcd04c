#pragma once
// The file dialogs' filter lists: pairs of a display name and a pattern,
// separated by "|" and ended by "||".

#include <string>
#include <string_view>

namespace zepa {

inline constexpr std::string_view kOpenFilterList = "ZEPA-k Series Files(*.tsi)|*.tsi|All Files(*.*)|*.*||";
inline constexpr std::string_view kSaveFilterList =
    "ZEPA-k Series Files(*.tsi)|*.tsi|CSV Files(*.csv)|*.csv|Text Files(*.txt)|*.txt|All Files(*.*)|*.*||";

// The same list as a Qt file dialog's filter string, entries joined by ";;".
// A display name that already ends in "(pattern)" is kept as it is; otherwise the
// pattern is added in parentheses. "*.*" becomes "*" (every file, with or
// without an extension) and ";" between patterns becomes a blank.
std::string toQtFilterString(std::string_view filterList);

}   // namespace zepa
