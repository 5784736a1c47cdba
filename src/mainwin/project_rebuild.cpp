#include "mainwin/project_rebuild.h"

#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"
#include "sdl/process_cad.h"
#include "sdl/sdl_parser.h"

namespace morv {

namespace {

// Lends a slot value to the global table for one call of a procedure that
// works on ShapeSlots, Cgrp and the working chains, and puts everything back
// afterwards, also when the procedure fails.
class SlotLoan {
public:
    SlotLoan(ShapeSlot& slot, int index)
        : slot_(slot), index_(static_cast<std::size_t>(index)), saved_(std::move(ShapeSlots.at(index_))),
          cgrp_(std::move(Cgrp)), work_(std::move(WorkChain)), dchain_(std::move(DChain)) {
        ShapeSlots[index_] = std::move(slot_);
        Cgrp.clear();
        WorkChain.clear();
        DChain.clear();
    }
    ~SlotLoan() {
        slot_ = std::move(ShapeSlots[index_]);
        ShapeSlots[index_] = std::move(saved_);
        Cgrp = std::move(cgrp_);
        WorkChain = std::move(work_);
        DChain = std::move(dchain_);
    }
    SlotLoan(const SlotLoan&) = delete;
    SlotLoan& operator=(const SlotLoan&) = delete;

private:
    ShapeSlot& slot_;
    std::size_t index_;
    ShapeSlot saved_;
    Group cgrp_;
    ElementList work_;
    ElementList dchain_;
};

}  // namespace

void ProgramProjectRebuild::RunProgram(ShapeSlot& slot, int index) {
    const std::string text = slot.sdltext;
    SlotLoan loan(slot, index);
    // No drawing and no status message while reading: the project is not
    // open yet.
    CadHooks hooks;
    hooks.parse = [this](std::string_view t, ShapeSlot& s, std::vector<std::string>& tokens) {
        return ParseShape(t, s, tokens, hooks_);
    };
    hooks.settings = settings_;
    hooks.stop = [this] { return ShapeRunAborted(hooks_); };
    ProcessCAD(text, index, hooks);
    built_[index] = BuiltProgram{text, DChain.size()};
}

const BuiltProgram* ProgramProjectRebuild::Built(int index) const {
    const auto it = built_.find(index);
    return it == built_.end() ? nullptr : &it->second;
}

Group ProgramProjectRebuild::ExplodeChain(const ShapeSlot& slot, int index) {
    ShapeSlot copy = slot;
    Group g;
    SlotLoan loan(copy, index);
    morv::ExplodeChain(index, false, false);
    g = std::move(Cgrp);
    return g;
}

void ProgramProjectRebuild::UpdateGroupShape(ShapeSlot& slot, int index, Group& grp) {
    SlotLoan loan(slot, index);
    Cgrp = std::move(grp);
    struct GiveBack {
        Group& grp;
        ~GiveBack() { grp = std::move(Cgrp); }
    } giveBack{grp};
    morv::UpdateGroupShape(index, choices_.drawingMode);
}

}  // namespace morv
