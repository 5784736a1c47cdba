// The version-9 project file text.
#include <cmath>

#include "core/cp1252.h"
#include "core/numtext.h"
#include "core/project_file.h"
#include "core/project_file_layout.h"
#include "core/tracer.h"

namespace morv {

namespace {

// Thrown inside the writer when its progress answers stop.
struct WritingStopped {};

// How many group elements are written between two steps of the progress.
constexpr std::uint64_t kElementsPerStep = 4096;

// Builds the whole file in out, one record at a time: Tag and the field methods append through
// Sep, which sets the commas, and End closes the line. The names passed to the field methods are
// ignored, so only the order of the calls fixes which field is which.
class Writer {
public:
    Writer(std::vector<std::string>* notes, IProjectProgress* progress, std::uint64_t elements,
           std::uint64_t maxBytes)
        : notes_(notes), progress_(progress), elements_(elements), maxBytes_(maxBytes) {}

    // One element more written; the progress is told now and then.
    void Counted() {
        // Without a progress done_ is not even counted. Otherwise every 4096th element asks Step:
        // 10000 elements give calls at 4096 and 8192, and a false answer unwinds the whole write
        // to ProjectFileText.
        if (progress_ && ++done_ % kElementsPerStep == 0 && !progress_->Step(done_, elements_))
            throw WritingStopped{};
    }

    std::string out;
    std::string where;  // the record's owner, for notes

    void Flag(const char*, bool b) { Sep() += b ? "#TRUE#" : "#FALSE#"; }
    void Int(const char*, int16_t v) { Sep() += std::to_string(v); }
    void Long(const char*, int32_t v) { Sep() += std::to_string(v); }
    void Dbl(const char*, double v) {
        // The separator comes before the check, so the field keeps its place in the record
        // whichever branch fills it.
        Sep();
        if (std::isfinite(v)) {
            out += RoundTripText(v);
        } else {
            out += '0';
            Note(where + ": a value that is not a number was saved as 0.");
        }
    }
    void Text(const char*, const std::string& t) {
        std::size_t bad = 0;
        std::string bytes = Utf8ToCp1252(t, &bad);
        std::size_t marks = 0;
        // Works on the converted bytes. A double quote inside the text would end the field early,
        // so it becomes kQuoteMark; marks counts only the marks the text already held, which can
        // then no longer be told from replaced quotes.
        for (char& c : bytes) {
            if (c == mvj::kQuoteMark) ++marks;
            else if (c == '"') c = mvj::kQuoteMark;
        }
        if (bad) {
            Note(where + ": " + std::to_string(bad) +
                 (bad == 1 ? " character that a project file cannot hold was saved as \"?\"."
                           : " characters that a project file cannot hold were saved as \"?\"."));
        }
        if (marks) Note(where + ": the character \"\xc2\xb6\" will read back as a double quote.");
        Sep() += '"';
        out += bytes;
        out += '"';
    }
    void SkipDbl() {}
    void SkipInt() {}

    // The tag goes out as it is, with no conversion or quote replacement, so it must hold no
    // double quote.
    void Tag(const char* tag) {
        Sep() += '"';
        out += tag;
        out += '"';
    }
    // Ends a record; a text grown past what a project file may hold (and be
    // read back) is given up here, before it takes more memory.
    void End() {
        out += "\r\n";
        first_ = true;
        // Checked once per record, so out can pass the limit by at most the record just ended;
        // exactly maxBytes_ is accepted.
        if (out.size() > maxBytes_) {
            throw ProjectTooLarge(err::Overflow, "The project is too large for a project file: its file would take more than " +
                                    GroupedDigits(maxBytes_) + " bytes, the most a project file may hold.");
        }
    }

private:
    // first_ holds only until a record's first field, so 5 then 7 gives 5,7 with no comma at
    // either end.
    std::string& Sep() {
        if (!first_) out += ',';
        first_ = false;
        return out;
    }
    void Note(std::string text) {
        if (notes_) notes_->push_back(std::move(text));
    }
    std::vector<std::string>* notes_;
    IProjectProgress* progress_;
    std::uint64_t elements_;
    std::uint64_t maxBytes_;
    std::uint64_t done_ = 0;
    bool first_ = true;
};

// Savegrp: the chain, element, tab, GCO and GCI records of a group, without
// its end record.
void Savegrp(Writer& w, const Group& grp, bool clearMarks) {
    MORV_TRACE("Savegrp");
    for (const GroupChain& c : grp) {
        w.Tag("GCH");
        mvj::ChainLayout(c, w);
        w.End();
        for (const ChainElement& e : c.elements) {
            w.Tag("GEL");
            // The group is const and keeps its marks: a selected element is copied and cleared,
            // the others are written without a copy.
            if (clearMarks && e.selected) {
                ChainElement plain = e;
                plain.selected = false;
                mvj::ElementLayout(plain, w, mvj::kGroupElement);
            } else {
                mvj::ElementLayout(e, w, mvj::kGroupElement);
            }
            w.End();
            w.Counted();
        }
        for (double t : c.tabs) {
            w.Tag("GTP");
            w.Dbl("tab", t);
            w.End();
        }
        for (int32_t v : c.gco) {
            w.Tag("GCO");
            w.Long("value", v);
            w.End();
        }
        for (int32_t v : c.gci) {
            w.Tag("GCI");
            w.Long("value", v);
            w.End();
        }
    }
}

// The ZZ record is written for an empty group too; the block is then that one line.
void GroupBlock(Writer& w, const Group& grp, bool clearMarks) {
    Savegrp(w, grp, clearMarks);
    w.Tag("ZZ");
    w.End();
}

std::uint64_t Elements(const Group& grp) {
    std::uint64_t n = 0;
    for (const GroupChain& c : grp) n += c.elements.size();
    return n;
}

std::string Text(std::span<const ShapeSlot> slots, std::span<const MQEntry> entries,
                 std::vector<std::string>* notes, IProjectProgress* progress, std::uint64_t maxBytes) {
    std::uint64_t elements = 0;
    // The total serves only the progress, so the walk is skipped without one.
    if (progress) {
        for (std::size_t s = 0; s < slots.size() && s < static_cast<std::size_t>(kUserSlotCount); ++s)
            if (slots[s].active) elements += Elements(slots[s].grp);
        for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kQueueSize); ++i)
            if (entries[i].GeomSrc) elements += Elements(entries[i].grp);
    }
    Writer w(notes, progress, elements, maxBytes);
    w.Tag("MorvV9");
    w.End();
    for (std::size_t s = 0; s < slots.size() && s < static_cast<std::size_t>(kUserSlotCount); ++s) {
        const ShapeSlot& slot = slots[s];
        w.where = "Shape slot " + std::to_string(s);
        mvj::SlotLayout(slot, w, kProjectVersion);
        w.End();
        // A shape program whose text fails has no group of its own: the one
        // it holds was made from an earlier text.
        static const Group kNoGroup;
        if (slot.active) GroupBlock(w, FailingProgram(slot) ? kNoGroup : slot.grp, true);  // never a copy
    }
    for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kQueueSize); ++i) {
        const MQEntry& e = entries[i];
        w.where = "Queue entry " + std::to_string(i + 1);
        // The entry handed to the layout has GeomSrc set exactly when a group block follows.
        // GeomSrc with an empty group goes out as a copy with the flag cleared; without GeomSrc, a
        // group the entry still holds is left out.
        const bool own = e.GeomSrc && !e.grp.empty();
        if (own == e.GeomSrc) {
            mvj::EntryLayout(e, w, kProjectVersion);
        } else {
            MQEntry plain = e;
            plain.GeomSrc = false;
            mvj::EntryLayout(plain, w, kProjectVersion);
        }
        w.End();
        if (own) GroupBlock(w, e.grp, false);
    }
    // out is a member, so without the move the whole text would be copied.
    return std::move(w.out);
}

}  // namespace

// No value means that Step answered false, and the partial text is dropped. ProjectTooLarge is not
// caught here and reaches the caller.
std::optional<std::string> ProjectFileText(std::span<const ShapeSlot> slots, std::span<const MQEntry> entries,
                                           std::vector<std::string>* notes, IProjectProgress* progress,
                                           std::uint64_t maxBytes) {
    try {
        return Text(slots, entries, notes, progress, maxBytes);
    } catch (const WritingStopped&) {
        return std::nullopt;
    }
}

// With no progress nothing throws WritingStopped, so there is always a text to return unless
// ProjectTooLarge or another error comes out.
std::string ProjectFileText(std::span<const ShapeSlot> slots, std::span<const MQEntry> entries,
                            std::vector<std::string>* notes) {
    return Text(slots, entries, notes, nullptr, kMaxProjectBytes);
}

}  // namespace morv
