/*
 * Works out the name a save dialog returns, looking for an extension only after the last slash or
 * backslash.
 */
#include "platform/file_dialog.h"

namespace morv {

std::string SaveNameFor(const FileDialogRequest& request, const std::string& typed) {
    if (request.defaultSuffix.empty() || typed.empty()) return typed;
    const std::size_t slash = typed.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? typed : typed.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // With suffix "mvj", "a.b/job" becomes "a.b/job.mvj" under either rule, as the folder's dot is
    // not seen.
    const bool add = request.suffixRule == SuffixRule::WhenNone
                         ? dot == std::string::npos
                         : dot == std::string::npos || name.substr(dot + 1) != request.defaultSuffix;
    return add ? typed + "." + request.defaultSuffix : typed;
}

}  // namespace morv
