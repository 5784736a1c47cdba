// Wizard files from outside (the folder "Wizards" holds whatever a user put
// there): the first byte chooses the metric setting, the rest is the file.
// Reading must give a form, however deep its elements nest or however it
// is broken; its slot texts must build; pictures must stay inside the
// wizard folder; and "OK" must never write past slot 9.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "platform/scripted_message_box.h"
#include "sdl/process_cad.h"
#include "sdl/sdl_parser.h"
#include "sdl/wizard.h"
#include "fuzz_reset.h"
#include "grow_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    morv::fuzz::StartInput();
    morv::ErrH.SetDisplayMsgOnError(false);
    const bool metric = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const morv::WizardForm form = morv::ReadWizard(text, "/nonexistent", metric, "/opt/morv");
    for (const std::string& p : form.pictures) {
        if (p.rfind("/nonexistent/", 0) != 0) __builtin_trap();
        for (const auto& part : std::filesystem::path(p))
            if (part == "..") __builtin_trap();
    }
    if (form.paramCount < 0 || form.paramCount > morv::kWizardRows) __builtin_trap();
    const auto texts = morv::WizardSlotTexts(form);
    if (texts.size() != form.shapes.size()) __builtin_trap();
    morv::ScriptedMessageBox box;
    int last = -1;
    const auto done = morv::ApplyWizard(form, 7, box, [&](int s) {
        last = s;
        // Each slot text builds to a result code, never a failure of the run
        // (with fewer block calls and less expanded text than the program
        // allows, as sdl_parse_fuzz).
        morv::CadHooks hooks;
        hooks.parse = [](std::string_view t, morv::ShapeSlot& slot, std::vector<std::string>& out) {
            morv::ParseLimits limits;
            limits.maxExpansions = 20000;
            limits.maxTextBytes = 256 << 10;
            return morv::ParseShape(t, slot, out, morv::UnwatchedParse(), limits);
        };
        if (morv::ProcessCAD(morv::ShapeSlots[static_cast<std::size_t>(s)].sdltext, s, hooks) < 0) __builtin_trap();
    });
    if (last > 9 || (done != morv::WizardApply::Written && last != -1)) __builtin_trap();
    if (!morv::ShapeSlots[10].sdltext.empty()) __builtin_trap();
    return 0;
}
