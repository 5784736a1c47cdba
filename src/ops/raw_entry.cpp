/*
 * Converts a queue entry to a flat list of texts and back. RawLayout sets the order for both
 * directions: Loader appends a text per field, and Reader consumes one per field. Reader finds
 * captions and limits in RawEntryFields() by position, so that table and RawLayout must be changed
 * together. QueueEntryApply() brings the texts into the highlighted entry and then has the project
 * and the queue list updated.
 */
#include "ops/raw_entry.h"

#include <optional>
#include <utility>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "ops/machine_queue.h"
#include "platform/message_box.h"

namespace morv {

namespace {

using K = RawField::Kind;

// The entry's fields in table order, handed to a visitor.
template <class E, class V>
void RawLayout(E& e, V& v) {
    // E is const MQEntry for loading and plain MQEntry for reading, so one list of fields serves
    // both. Positions must match RawEntryFields(): ztop is visited fourth and so uses index 3, "Z
    // Top".
    v.W(e.selop);
    v.W(e.pshape);
    v.W(e.milltype);
    v.N(e.ztop);
    v.N(e.depth);
    v.N(e.step);
    v.N(e.retract);
    v.N(e.time);
    v.N(e.stepover);
    v.W(e.lilocompstrat);
    v.N(e.liloseg);
    v.W(e.lilopos);
    v.W(e.multistrat);
    v.W(e.toolnr);
    v.T(e.ToolDesc);
    v.N(e.tooldia);
    v.N(e.stockleave);
    v.F(e.tmetric);
    v.N(e.speed);
    v.N(e.feed);
    v.N(e.Plunge);
    v.F(e.Flood);
    v.F(e.Mist);
    v.N(e.scaleaxisunits);
    v.N(e.scalestockdia);
    v.N(e.scaleratio1);
    v.N(e.scaleratio2);
}

struct Loader {
    std::vector<std::string> out;
    void W(int16_t v) { out.push_back(std::to_string(v)); }
    void N(double v) { out.push_back(NumText(v)); }
    void T(const std::string& v) { out.push_back(v); }
    void F(bool v) { out.push_back(v ? "1" : "0"); }
};

// Reads every box into the entry; the first refusal is kept in problem.
struct Reader {
    // Only a reference, so the list must outlive the Reader.
    const std::vector<std::string>& in;
    std::string problem;
    std::size_t i = 0;

    // Has no bounds check; ApplyRawEntry() compares the sizes first. Each visit must call it
    // exactly once, even for a refused text, or all later fields would read their neighbour's box.
    const std::string& Next() { return in[i++]; }
    void W(int16_t& v) {
        // Fetched before Next() moves i on to the following field.
        const RawField& f = RawEntryFields()[i];
        const std::optional<double> read = ParseNumber(Next());
        // Rounding comes before the range check: for "Position" (0 to 100), "100.5" becomes 100
        // and passes, while "101.5" becomes 102 and is refused. Checking the double before the
        // cast means that 70000 is refused and not squeezed into 16 bits.
        const double x = read ? RoundHalfEven(*read) : 0;
        if (!read || x < f.min || x > f.max) {
            Refuse(f, std::string("must be a whole number from ") + std::to_string(f.min) + " to " +
                          std::to_string(f.max) + ".");
        } else {
            v = static_cast<int16_t>(x);
        }
    }
    void N(double& v) {
        const RawField& f = RawEntryFields()[i];
        const std::optional<double> x = ParseNumber(Next());
        if (!x) Refuse(f, "must be a number.");
        else v = *x;
    }
    void T(std::string& v) { v = Next(); }
    void F(bool& v) {
        const std::string& t = Next();
        // Any text other than an empty one or exactly "0" counts as set, so "00" is true.
        v = !t.empty() && t != "0";
    }
    void Refuse(const RawField& f, const std::string& what) {
        // The walk goes on after a refusal, so later messages must not replace the first.
        if (problem.empty()) problem = std::string("\"") + f.caption + "\" " + what;
    }
};

}  // namespace

const std::vector<RawField>& RawEntryFields() {
    // Built on the first call and kept, so references into it stay valid. Min and max are given
    // for the Whole fields alone; the other kinds leave them at 0 and are not checked against
    // them.
    static const std::vector<RawField> fields = {
        {"Selected Op.", "txtselop", K::Whole, 0, kOpTypeCount - 1},
        {"Shape", "txtpshape", K::Whole, 0, kSlotCount - 1},
        {"Cut type/4th axis", "txtmilltype", K::Whole, 0, 1},
        {"Z Top", "txtztop", K::Number},
        {"Depth", "txtdepth", K::Number},
        {"Step", "txtstep", K::Number},
        {"Retract", "txtretract", K::Number},
        {"Time", "txttime", K::Number},
        {"Step over", "txtstepover", K::Number},
        {"Strategy", "txtlilocompstrat", K::Whole, 0, 2},
        {"Segment", "txtliloseg", K::Number},
        {"Position", "txtlilopos", K::Whole, 0, 100},
        {"Multi chain strategy", "txtmultistrat", K::Whole, 0, 2},
        {"Tool Nr.", "txttoolnr", K::Whole, 0, 255},
        {"Tool Desc.", "txtToolDesc", K::Text},
        {"Tool Dia.", "txttooldia", K::Number},
        {"Leave stock", "txtstockleave", K::Number},
        {"Tool Metric", "chktmetric", K::Flag},
        {"Speed", "txtspeed", K::Number},
        {"Feed", "txtfeed", K::Number},
        {"Plunge", "txtPlunge", K::Number},
        {"Flood", "chkFlood", K::Flag},
        {"Mist", "chkMist", K::Flag},
        {"Scale axis units", "txtscaleaxisunits", K::Number},
        {"Scale stock dia.", "txtscalestockdia", K::Number},
        {"Scale ratio 1", "txtscaleratio1", K::Number},
        {"Scale ratio 2", "txtscaleratio2", K::Number},
    };
    return fields;
}

std::vector<std::string> LoadRawEntry(const MQEntry& e) {
    Loader l;
    RawLayout(e, l);
    return l.out;
}

std::string ApplyRawEntry(const std::vector<std::string>& values, MQEntry& e) {
    if (values.size() != RawEntryFields().size()) return "The entry editor holds the wrong number of values.";
    // Read into a copy: a refusal leaves the entry as it was.
    MQEntry copy = e;
    Reader read{values, {}};
    RawLayout(copy, read);
    if (!read.problem.empty()) return read.problem;
    // Reached only when no field was refused, which makes the change all or nothing.
    e = std::move(copy);
    return {};
}

bool QueueEntryApply(const std::vector<std::string>& values, MachineQueue& queue, IQueueHost& host,
                     IMessageBox& box) {
    MORV_TRACE("Command1_Click");
    const int k = MQList.index;
    // With no highlighted line this returns false without a message. The index is checked against
    // the list's lines but used on MQ, so line k must stand for MQ[k].
    if (k < 0 || k >= static_cast<int>(MQList.lines.size())) return false;
    const std::string problem = ApplyRawEntry(values, MQ[static_cast<std::size_t>(k)]);
    if (!problem.empty()) {
        box.Show(problem + "\r\nNothing was changed.", "Queue Entry", mb::OKOnly | mb::Exclamation);
        return false;
    }
    // Set only after a successful write; a refused Apply does not mark the project as changed.
    ProjectChanged = true;
    host.AdjCaption();
    queue.RebuildKeepMode();
    return true;
}

}  // namespace morv
