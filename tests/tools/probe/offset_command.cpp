// morv-probe offset [--metric] SIDE DIAMETER [STEPOVER] TEXT|-: builds slot 0
// from a shape program, offsets its chains as the drawing editor's Offset
// command does (every suitable chain, each result in its source's place) and
// prints the resulting group. `result` and `message` are the shape
// pipeline's when the program does not build, else 0 and "" or the number and
// text of the error that stopped the offset (the group is then as built).
#include <cstdio>
#include <utility>
#include <vector>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "groups/group_explode.h"
#include "groups/group_roller.h"
#include "probe.h"
#include "probe_json.h"
#include "probe_shape.h"
#include "toolpath/offset_engine.h"

namespace morv::probe {

namespace {

constexpr const char* kUsage = "usage: morv-probe offset [--metric] out|in|left|right|pocket DIAMETER [STEPOVER] TEXT|-\n";

int SideCode(const std::string& s) {
    if (s == "out") return csOut;
    if (s == "in") return csIn;
    if (s == "pocket") return csPocket;
    if (s == "left") return csLeft;
    if (s == "right") return csRight;
    return -1;
}

int RunOffset(const Args& args) {
    bool metric = false;
    std::vector<std::string> rest;
    for (const std::string& a : args) {
        if (a == "--metric") metric = true;
        else rest.push_back(a);
    }
    if (rest.size() != 3 && rest.size() != 4) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const int side = SideCode(rest[0]);
    const std::optional<double> dia = ParseNumber(rest[1]);
    const std::optional<double> step = rest.size() == 4 ? ParseNumber(rest[2]) : std::optional<double>(50);
    if (side < 0 || !dia || !step) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const std::string text = rest.back() == "-" ? ReadInput("-") : rest.back();

    const int slotIndex = 0;
    std::string message;
    int result = BuildShapeSlot(text, metric, slotIndex, message);
    const bool built = result == 0;
    if (built) {
        ExplodeChain(slotIndex, false, false);
        GroupRoller(slotIndex, dmNone);
        OffsetEngine engine;
        message.clear();
        try {
            OffsetOutcome out = engine.Offset(Cgrp, {Decimal(*dia), static_cast<CompSideCode>(side), Decimal(*step)});
            if (out.nothingLeft != nullptr) {
                result = err::InvalidArgument;
                message = out.nothingLeft;
            } else {
                Cgrp = std::move(out.chains);
            }
        } catch (const MorvError& e) {
            result = e.Number();
            message = e.Description();
        }
        GroupRoller(slotIndex, dmNone);
    }
    JsonWriter j(stdout);
    j.BeginObject();
    j.Key("result").Int(result);
    j.Key("message").String(message);
    j.Key("chains").BeginArray();
    if (built) {
        for (const GroupChain& c : Cgrp) {
            j.BeginObject();
            j.Key("passkind").BeginArray();
            for (const ChainElement& e : c.elements) j.Int(e.passkind);
            j.EndArray();
            j.Key("closed").Bool(c.closed).Key("hand").Int(c.hand);
            j.Key("elements");
            WriteElements(j, c.elements);
            j.EndObject();
        }
    }
    j.EndArray();
    j.EndObject();
    return 0;
}

const Command reg("offset", "offset [--metric] SIDE DIAMETER [STEPOVER] TEXT|-   offset a shape program's chains",
                  RunOffset);

}  // namespace

}  // namespace morv::probe
