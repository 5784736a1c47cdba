/*
 * Holds the texts typed for a thread milling operation, checks them and converts them to and from
 * a queue entry. Choosing units loads the matching thread table, and picking a row copies its
 * pitch and diameters into the boxes. Check leaves the first problem it meets in msgPath, and ends
 * by building a trial entry with WriteEntry, so checking and storing share one conversion.
 * LoadFields goes the other way, and depends on setters that also clear boxes.
 */
#include "editors/thread_assistant.h"

#include <cmath>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_thread.h"

namespace morv {

ThreadAssistant::ThreadAssistant(const ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices,
                                 std::string programDir, std::string fallbackDir)
    : Assistant(settings, lib, choices, opThreadMill),
      programDir_(std::move(programDir)),
      fallbackDir_(std::move(fallbackDir)) {
    shapeNr = "0";
}

void ThreadAssistant::Open() {
    Assistant::Open();
    SetUnits(SettingFlag(settings_, "Options", "Metric") ? 1 : 0);
}

void ThreadAssistant::SetUnits(int index) {
    MORV_TRACE("optThreadType_Click");
    const int wanted = index == 1 ? 1 : 0;
    // units starts at -1, so the first call gets past this test and reads a table. Choosing the
    // present units again keeps the table and the typed values.
    if (wanted == units) return;
    units = wanted;
    table = {};
    tableProblem.clear();
    const std::string name = ThreadTableFile(units);
    const std::string path = FindThreadTable(programDir_, name, fallbackDir_);
    if (path.empty()) {
        tableProblem = "The thread table " + name + " is not beside the program.";
    } else {
        table = LoadThreadTable(path);
        if (!table.problems.empty()) {
            tableProblem = "The thread table " + path + " has lines that are not threads:";
            // Lists at most five problems: with 8 of them the text ends in "and 3 more".
            const std::size_t shown = std::min<std::size_t>(table.problems.size(), 5);
            for (std::size_t i = 0; i < shown; ++i) tableProblem += "\r\n" + table.problems[i];
            if (table.problems.size() > shown)
                tableProblem += "\r\nand " + std::to_string(table.problems.size() - shown) + " more";
        }
    }
    // Pitch and both diameters belong to the table just replaced. Boxes 3 to 5 keep their text.
    for (int i = 0; i < 3; ++i) input.at(static_cast<std::size_t>(i)).clear();
    Check();
}

// The minor diameter comes from another column for each side, so an earlier pick no longer holds.
// Unlike SetUnits, this clears the three boxes even when the side stays the same.
void ThreadAssistant::SetSide(int index) {
    side = index == 1 ? 1 : 0;
    for (int i = 0; i < 3; ++i) input.at(static_cast<std::size_t>(i)).clear();
    Check();
}

void ThreadAssistant::PickRow(int r) {
    // A row outside the table, such as -1, leaves the boxes as they are.
    if (r < 0 || r >= static_cast<int>(table.rows.size())) return;
    const ThreadRow& row = table.rows[static_cast<std::size_t>(r)];
    input[0] = row.pitch;
    input[1] = row.major;
    input[2] = side == 1 ? row.minorExt : row.minorInt;
    Check();
}

void ThreadAssistant::SetOperationValue(int i, const std::string& text) {
    // An index outside 0 to 5 throws std::out_of_range.
    input.at(static_cast<std::size_t>(i)) = text;
    Touch();
}

void ThreadAssistant::Check() {
    msgPath = ToolChecks();
    if (!msgPath.empty()) return;
    for (std::size_t i = 0; i < input.size(); ++i) {
        msgPath = BoxNumberProblem(kCaptions[i], input[i]);
        if (!msgPath.empty()) return;
    }
    // Checked for both locations, because WriteEntry converts all three texts either way. Only a
    // shape based thread needs the slot range below.
    for (auto [caption, text] : {std::pair{"X", &singleX}, std::pair{"Y", &singleY}, std::pair{"Shape Nr.", &shapeNr}}) {
        msgPath = BoxNumberProblem(caption, *text);
        if (!msgPath.empty()) return;
    }
    const double pitch = BoxNumber(input[0]);
    // Written as a negated comparison so that NaN is refused too; the tests of depth and passes do
    // the same.
    if (!(pitch > 0)) {
        msgPath = units == 1 ? "Enter a pitch > 0" : "Enter the threads per inch (TPI) > 0";
        return;
    }
    if (!(BoxNumber(input[3]) > 0)) {
        msgPath = "Enter a thread depth > 0";
        return;
    }
    const double passes = BoxNumber(input[4]);
    if (!(passes >= 1)) {
        msgPath = "Enter at least 1 pass";
        return;
    }
    if (location == 1) {
        const double slot = BoxNumber(shapeNr);
        if (!(slot >= 0 && slot <= kUserSlotCount - 1) || slot != std::floor(slot)) {
            msgPath = "Enter a shape number from 0 to 9";
            return;
        }
    }
    // What the writer would refuse is refused here already.
    MQEntry e;
    WriteEntry(e);
    const bool metric = SettingFlag(settings_, "Options", "Metric");
    // Converts between the entry's tmetric units and those of the Options setting: 0.25 from a
    // non-metric entry becomes 6.35 under a metric setting, and 6 the other way becomes about
    // 0.236.
    const double toolScale = metric == e.tmetric ? 1 : (metric ? 25.4 : 0.039370079);
    msgPath = ThreadEntryProblem(e, ShapeSlots, metric, toolScale);
}

void ThreadAssistant::WriteEntry(MQEntry& e) const {
    Assistant::WriteEntry(e);
    e.ThreadType = static_cast<int16_t>(units == 1 ? 1 : 0);
    e.CLoffside = static_cast<int16_t>(side);
    e.CLpocketdir = static_cast<int16_t>(hand);
    e.milltype = static_cast<int16_t>(millType);
    e.multistrat = static_cast<int16_t>(location);
    const double slot = BoxNumber(shapeNr);
    // A number that does not fit int16_t, or NaN, becomes -1 instead of overflowing the cast. 2.5
    // would round to 3, so Check asks for a whole number first when the slot is used.
    e.pshape = static_cast<int16_t>(slot >= -32768 && slot <= 32767 ? std::lround(slot) : -1);
    e.scaleratio1 = BoxNumber(singleX);
    e.scaleratio2 = BoxNumber(singleY);
    // The six boxes share general fields of the entry: time carries the pitch, step the number of
    // passes and retract the cutter width. LoadFields must read them in this same order.
    e.time = BoxNumber(input[0]);
    e.ThreadMajDia = BoxNumber(input[1]);
    e.ThreadMinDia = BoxNumber(input[2]);
    e.depth = BoxNumber(input[3]);
    e.step = BoxNumber(input[4]);
    e.retract = BoxNumber(input[5]);
    // The project file keeps the side and hand here.
    e.sparenum = ThreadOptionsCode(side, hand);
}

void ThreadAssistant::LoadFields(const MQEntry& e) {
    // Reports a code other than 0 or 1, which the setters would quietly turn into 0: a ThreadType
    // of 2 would otherwise load as inch.
    auto option = [](int v, const char* what) {
        if (v < 0 || v > 1)
            Fail(err::InvalidArgument, std::string("The queue entry's ") + what + " " + std::to_string(v) +
                                           " is not one of this window's");
        return v;
    };
    // SetUnits and SetSide clear the first three boxes, so they must run before the loop at the
    // end fills them, or the entry's pitch and diameters would be lost.
    SetUnits(option(e.ThreadType, "thread units"));
    SetSide(option(e.CLoffside, "thread type"));
    hand = option(e.CLpocketdir, "hand");
    millType = option(e.milltype, "cut direction");
    SetLocation(option(e.multistrat, "location"));
    shapeNr = AssistantNumberText(e.pshape);
    singleX = AssistantNumberText(e.scaleratio1);
    singleY = AssistantNumberText(e.scaleratio2);
    const double v[] = {e.time, e.ThreadMajDia, e.ThreadMinDia, e.depth, e.step, e.retract};
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = AssistantNumberText(v[i]);
}

}  // namespace morv
