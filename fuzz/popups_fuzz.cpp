// "popups.txt", the short help of the controls, is a text file beside the
// program that anyone may edit. Whatever it holds: every name read is the
// text before a line's first tab, every text has its "\n" turned into line
// breaks (none is left), a name it lacks gets the text for none, and a file
// of a megabyte is read in one pass.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mainwin/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto texts = morv::ParsePopupTexts(text);
    for (const auto& [name, body] : texts) {
        if (name.empty() || name[0] == '#' || name.find('\t') != std::string::npos ||
            name.find('\n') != std::string::npos)
            __builtin_trap();
        if (body.find("\\n") != std::string::npos) __builtin_trap();
        if (text.find(name + '\t') == std::string::npos) __builtin_trap();
        const std::string shown = morv::PopupTextFor(texts, name);
        if (shown != (body.empty() ? std::string(morv::kNoHelpText) : body)) __builtin_trap();
    }
    if (morv::PopupTextFor(texts, "no\nname") != morv::kNoHelpText) __builtin_trap();  // no name holds a line break
    return 0;
}
