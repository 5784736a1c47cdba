// Reading project files of versions 4 to 9.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/chain_functions.h"
#include "core/cp1252.h"
#include "core/numtext.h"
#include "core/project_file.h"
#include "core/project_file_layout.h"
#include "core/tool_numbers.h"
#include "core/tracer.h"

namespace morv {

namespace {

// A piece of the file as a message quotes it: at most max bytes, converted
// from the file's code page, so a message never holds stray bytes.
std::string Quote(std::string_view raw, std::size_t max) { return Cp1252ToUtf8(raw.substr(0, max)); }

// Refuses the file as damaged: the text says what is wrong in which line.
[[noreturn]] void DamagedAt(int number, int line, const std::string& text) {
    throw ProjectFileDamaged(number, text, line);
}

// The text with its first letter a capital.
std::string Capital(std::string t) {
    if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
}

// Splits the file into values. A value is a text between double quotes
// (commas and line breaks included) or the characters up to the next comma
// or line end, blanks around it removed; each is followed by its delimiter:
// a comma, a line end (CR LF, LF or CR) or the end of the file.
class Lexer {
public:
    enum Delim { Comma, LineEnd, End };

    explicit Lexer(std::string_view s) : s_(s) {}

    int Line() const { return line_; }
    std::size_t Pos() const { return pos_; }
    std::size_t Size() const { return s_.size(); }
    bool AtEnd() const { return pos_ >= s_.size(); }
    char PeekChar() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    // Skips blanks and empty lines before a record.
    void SkipBlankLines() {
        while (pos_ < s_.size() && IsBlank(s_[pos_])) Advance(1);
    }
    // Whether nothing but blanks and line ends is left.
    bool OnlyBlankLeft() const {
        return std::all_of(s_.begin() + static_cast<std::ptrdiff_t>(pos_), s_.end(), IsBlank);
    }

    std::string_view Value(bool& quoted, Delim& delim) {
        SkipSpaces();
        std::string_view v;
        quoted = pos_ < s_.size() && s_[pos_] == '"';
        if (quoted) {
            std::size_t close = s_.find('"', pos_ + 1);
            if (close == std::string_view::npos)
                DamagedAt(err::InputPastEnd, line_,
                        "The text value that begins in line " + std::to_string(line_) +
                            " is not closed: the file ends inside it.");
            v = s_.substr(pos_ + 1, close - pos_ - 1);
            Advance(close + 1 - pos_);
            SkipSpaces();
        } else {
            std::size_t e = pos_;
            while (e < s_.size() && s_[e] != ',' && s_[e] != '\r' && s_[e] != '\n') ++e;
            v = s_.substr(pos_, e - pos_);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
            pos_ = e;
        }
        if (pos_ >= s_.size()) {
            delim = End;
        } else if (s_[pos_] == ',') {
            delim = Comma;
            ++pos_;
        } else if (s_[pos_] == '\r' || s_[pos_] == '\n') {
            delim = LineEnd;
            if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
            Advance(1);
        } else {
            DamagedAt(err::TypeMismatch, line_,
                    "Line " + std::to_string(line_) + " holds unexpected characters after a text value.");
        }
        return v;
    }

    // Consumes the rest of a record whose last delimiter was `delim`.
    void SkipRecord(Delim delim) {
        bool quoted;
        while (delim == Comma) Value(quoted, delim);
    }

    // Skips n characters (the unread start of an old element record).
    void SkipChars(std::size_t n) { Advance(std::min(n, s_.size() - pos_)); }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void SkipSpaces() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    void Advance(std::size_t n) {
        // A file of up to 4 GiB may hold more lines than an int counts:
        // the count stops at the largest.
        const std::int64_t breaks = std::count(s_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                               s_.begin() + static_cast<std::ptrdiff_t>(pos_ + n), '\n');
        line_ = static_cast<int>(std::min<std::int64_t>(line_ + breaks, std::numeric_limits<int>::max()));
        pos_ += n;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// Reads the values of one record into the fields a layout names.
class RecordReader {
public:
    RecordReader(Lexer& lx, const char* what) : lx_(lx), what_(what), line_(lx.Line()) {}
    // Continues a record whose tag has been read with this delimiter.
    RecordReader(Lexer& lx, const char* what, Lexer::Delim afterTag)
        : lx_(lx), what_(what), line_(lx.Line()), delim_(afterTag) {}

    void Flag(const char*, bool& b) {
        std::string_view v = Next();
        if (v == "#TRUE#") b = true;
        else if (v == "#FALSE#") b = false;
        else if (auto n = ParseNumber(v)) b = *n != 0;
        else Mismatch(v, "a flag");
    }
    void Int(const char*, int16_t& x) { x = static_cast<int16_t>(Whole(-32768.0, 32767.0)); }
    void Long(const char*, int32_t& x) { x = static_cast<int32_t>(Whole(-2147483648.0, 2147483647.0)); }
    void Dbl(const char*, double& x) { x = Number(Next()); }
    void Text(const char*, std::string& t) {
        std::string bytes(Next());
        std::replace(bytes.begin(), bytes.end(), mvj::kQuoteMark, '"');
        t = Cp1252ToUtf8(bytes);
    }
    void SkipDbl() { (void)Number(Next()); }
    void SkipInt() { (void)Whole(-32768.0, 32767.0); }

    // The record must end after its last value.
    void Finish() {
        if (delim_ == Lexer::Comma) Damaged("has more values than it should");
    }

private:
    std::string_view Next() {
        if (delim_ == Lexer::LineEnd) Damaged("has fewer values than it should");
        if (delim_ == Lexer::End || lx_.AtEnd())
            DamagedAt(err::InputPastEnd, line_, "The file ends inside " + Where() + ".");
        bool quoted;
        return lx_.Value(quoted, delim_);
    }
    double Number(std::string_view v) {
        auto n = ParseNumber(v);
        if (!n) Mismatch(v, "a number");
        return *n;
    }
    double Whole(double lo, double hi) {
        std::string_view v = Next();
        double r = RoundHalfEven(Number(v));
        if (!(r >= lo && r <= hi))
            DamagedAt(err::Overflow, line_, Capital(Where()) + " holds " + Quote(v, 40) + ", too large for its field.");
        return r;
    }
    [[noreturn]] void Mismatch(std::string_view v, const char* expected) {
        DamagedAt(err::TypeMismatch, line_,
                Capital(Where()) + " holds \"" + Quote(v, 40) + "\" where " + expected + " is expected.");
    }
    [[noreturn]] void Damaged(const char* what) {
        DamagedAt(err::TypeMismatch, line_, Capital(Where()) + " " + what + ".");
    }
    std::string Where() const { return std::string(what_) + " in line " + std::to_string(line_); }

    Lexer& lx_;
    const char* what_;
    int line_;
    Lexer::Delim delim_ = Lexer::Comma;
};

// The queue list line the reader gives an entry of a file's version; none
// for a type that version did not have.
std::optional<std::string> ReaderLineText(const MQEntry& e, int version) {
    const std::string slot = "S" + std::to_string(e.pshape);
    const std::string tool = " T" + std::to_string(e.toolnr);
    const int op = e.selop;
    if (version < 6 || op < 0 || op >= kOpTypeCount) return std::nullopt;
    if (op == opContour) return OpListText(op) + ((e.GeomSrc && version >= 8) ? std::string("SL") : slot) + tool;
    if (op == opPosPause) return OpListText(op) + slot;
    if (op <= op4thAxis) return OpListText(op) + slot + tool;
    if (op == opCenterLineA) {
        if (version < 7) return std::nullopt;
        return OpListText(op) + slot + tool;
    }
    if (version < 9) return std::nullopt;
    if (op == opThreadMill) return OpListText(op) + (e.multistrat == 0 ? std::string("TG") : slot) + tool;
    if (op == opGearCut) return std::string(OpListText(op)) + "GG" + tool;
    // Offset, tapping-head and spline entries have no operation text: their
    // line is the one the window that made them gave them.
    return NoGcodeLineText(op);
}

// Thrown inside the reader when its progress answers stop.
struct ReadingStopped {};

// How many group or element records are read between two steps of the
// progress.
constexpr unsigned kRecordsPerStep = 4096;

class Reader {
public:
    Reader(std::string_view bytes, IProjectRebuild* rebuild, IProjectProgress* progress = nullptr)
        : lx_(bytes), rebuild_(rebuild), progress_(progress) {}

    // Reads the header record; false with r's status set when the file is
    // refused (not a project file, too old, too new).
    bool ReadHeader(ProjectReadResult& r) {
        r.status = ProjectReadResult::NotMorv;
        lx_.SkipBlankLines();
        if (lx_.AtEnd()) return false;
        bool quoted;
        Lexer::Delim delim;
        std::string header = Cp1252ToUtf8(lx_.Value(quoted, delim));
        if (delim == Lexer::End || lx_.OnlyBlankLeft() || header.rfind("MorvV", 0) != 0) return false;
        const double v = RoundHalfEven(Val(std::string_view(header).substr(5)));
        if (!(v >= kOldestProjectVersion)) {
            r.status = ProjectReadResult::TooOld;
            return false;
        }
        if (v > kProjectVersion) {
            r.status = ProjectReadResult::TooNew;
            return false;
        }
        version_ = static_cast<int>(v);
        r.version = version_;
        r.status = ProjectReadResult::Loaded;
        if (delim == Lexer::Comma)
            DamagedAt(err::TypeMismatch, 1, "The header in line 1 has more values than it should.");
        return true;
    }

    ProjectReadResult Read() {
        ProjectReadResult r;
        if (!ReadHeader(r)) return r;
        r.status = ProjectReadResult::NotMorv;

        for (int s = 0; s < kUserSlotCount; ++s) {
            ReadSlot(r.data.shapeSlots[static_cast<std::size_t>(s)], s);
            Step();
        }
        if (version_ >= 6) ReadQueue(r.data);
        Step();
        r.status = ProjectReadResult::Loaded;
        r.warnings = std::move(warnings_);
        r.unknownRecords = unknownRecords_;
        r.linelessEntries = linelessEntries_;
        r.badToolEntries = badToolEntries_;
        return r;
    }

private:
    void ReadSlot(ShapeSlot& slot, int s) {
        lx_.SkipBlankLines();
        const int line = lx_.Line();
        ReadSlotRecords(slot, s);
        SettleHand(slot, s, line);
    }

    // The cutting side of a profile follows the slot's hand: it is the
    // chain's, whatever the file says. As the program stores it, the hand is
    // that of the group's last chain when it is closed (1 clockwise, 0
    // counter-clockwise); a slot without one keeps the hand it was saved
    // with, which must be one of the two.
    static void SettleHand(ShapeSlot& slot, int s, int line) {
        if (!slot.grp.empty()) {
            const ElementList& last = slot.grp.back().elements;
            const int16_t kind = ChainKindOf(last);
            if (kind == ckClosed || kind == ckCircle) slot.hand = GroupCalcHand(last) < 0 ? 0 : 1;
        }
        if (slot.hand != 0 && slot.hand != 1) {
            DamagedAt(err::TypeMismatch, line, "Shape slot " + std::to_string(s) + " (line " +
                                        std::to_string(line) + ") turns neither clockwise (1) nor counter-clockwise "
                                        "(0) but " + std::to_string(slot.hand) + ".");
        }
    }

    void ReadSlotRecords(ShapeSlot& slot, int s) {
        RecordReader rec(lx_, "a shape slot record");
        mvj::SlotLayout(slot, rec, version_);
        rec.Finish();
        if (version_ >= 8) {
            if (slot.active) slot.grp = Loadgrp8();
            if (version_ == 9 && slot.source == ssSDL && !slot.sdltext.empty() && rebuild_) {
                rebuild_->RunProgram(slot, s);
                // A slot saved without a group (inactive, or never drawn)
                // whose program now runs gets the group of its own chain; a
                // program that fails keeps no group, whatever the file held.
                if (FailingProgram(slot)) slot.grp.clear();
                Group g = !slot.grp.empty() ? slot.grp : slot.active ? rebuild_->ExplodeChain(slot, s) : Group{};
                rebuild_->UpdateGroupShape(slot, s, g);
            }
            return;
        }
        ElementList chain = version_ == 7 ? LoadChain("LoadChainV7", mvj::kFlatElementV7)
                                          : LoadChain("LoadChainV4", mvj::kFlatElementV4);
        slot.chain = std::move(chain);
        if (!slot.chain.empty() && rebuild_) {
            Group g = rebuild_->ExplodeChain(slot, s);
            rebuild_->UpdateGroupShape(slot, s, g);
        }
        // A program's slot shows the chain it was saved with until its
        // program runs again; a drawing shows its group.
        if (slot.source != ssSDL) slot.chain.clear();
    }

    void ReadQueue(ProjectData& data) {
        int records = 0;
        for (;;) {
            lx_.SkipBlankLines();
            if (lx_.AtEnd()) break;
            if (records == kQueueSize)
                DamagedAt(err::SubscriptOutOfRange, lx_.Line(),
                        "The file holds more than " + std::to_string(kQueueSize) + " queue entries (line " +
                            std::to_string(lx_.Line()) + ").");
            ++records;
            Step();
            const int line = lx_.Line();
            MQEntry e;
            RecordReader rec(lx_, "a queue entry record");
            mvj::EntryLayout(e, rec, version_);
            rec.Finish();
            RestoreThreadOptions(e);
            if (version_ >= 8 && e.GeomSrc) e.grp = Loadgrp8();
            if (!IsEntryToolNumber(e.toolnr)) {
                ++badToolEntries_;
                Warn([&] {
                    return "The queue entry in line " + std::to_string(line) + " has tool number " +
                           std::to_string(e.toolnr) + ", which is no tool (tool numbers are 0 to " +
                           std::to_string(kMaxToolNumber) + "). The entry is kept; no G-code is written "
                           "until it has a tool.";
                });
            }
            std::optional<std::string> text = ReaderLineText(e, version_);
            if (!text) {
                ++linelessEntries_;
                Warn([&] {
                    return "The queue entry in line " + std::to_string(line) + " (operation type " +
                           std::to_string(e.selop) + ") has no place in the queue list and was left out.";
                });
                continue;
            }
            data.lines.push_back(QueueLine{std::move(*text), e.selected});
            data.entries.push_back(std::move(e));
        }
    }

    // One group block, up to and including its end record.
    Group Loadgrp8() {
        MORV_TRACE("Loadgrp8");
        Group g;
        lx_.SkipBlankLines();
        const int first = lx_.Line();
        for (;;) {
            Counted();
            lx_.SkipBlankLines();
            if (lx_.AtEnd())
                DamagedAt(err::InputPastEnd, lx_.Line(),
                        "The file ends inside the group that begins in line " + std::to_string(first) + ".");
            const int line = lx_.Line();
            bool quoted;
            Lexer::Delim delim;
            const std::string tag(lx_.Value(quoted, delim));
            if (tag == "ZZ" && delim != Lexer::Comma) break;
            const bool known = tag == "GCH" || tag == "GEL" || tag == "GTP" || tag == "GCO" || tag == "GCI";
            if (!known) {
                ++unknownRecords_;
                Warn([&] {
                    return "An unknown group record \"" + Quote(tag, 20) + "\" in line " + std::to_string(line) +
                           " was left out.";
                });
                lx_.SkipRecord(delim);
                continue;
            }
            if (tag == "GCH") {
                g.emplace_back();
                RecordReader rec(lx_, "a chain record", delim);
                mvj::ChainLayout(g.back(), rec);
                rec.Finish();
                continue;
            }
            if (g.empty())
                DamagedAt(err::SubscriptOutOfRange, line,
                        "The group record in line " + std::to_string(line) + " comes before the first chain record.");
            GroupChain& c = g.back();
            RecordReader rec(lx_, "a group record", delim);
            if (tag == "GEL") {
                c.elements.emplace_back();
                mvj::ElementLayout(c.elements.back(), rec, mvj::kGroupElement);
            } else if (tag == "GTP") {
                rec.Dbl("tab", c.tabs.emplace_back());
            } else if (tag == "GCO") {
                rec.Long("gco", c.gco.emplace_back());
            } else {
                rec.Long("gci", c.gci.emplace_back());
            }
            rec.Finish();
        }
        return g;
    }

    // A flat element list of an old version, up to and including its end
    // record. Each element record starts with six characters that are not
    // part of the element (a tag).
    ElementList LoadChain(const char* name, mvj::ElementForm form) {
        MORV_TRACE(name);
        ElementList chain;
        lx_.SkipBlankLines();
        const int first = lx_.Line();
        for (;;) {
            Counted();
            lx_.SkipBlankLines();
            if (lx_.AtEnd())
                DamagedAt(err::InputPastEnd, lx_.Line(),
                        "The file ends inside the shape's element list that begins in line " + std::to_string(first) +
                            ".");
            Lexer::Delim delim = Lexer::Comma;
            if (lx_.PeekChar() == '"') {
                bool quoted;
                const std::string_view tag = lx_.Value(quoted, delim);
                if (tag == "ZZ" && delim != Lexer::Comma) break;
            } else {
                lx_.SkipChars(6);
            }
            RecordReader rec(lx_, "an element record", delim);
            mvj::ElementLayout(chain.emplace_back(), rec, form);
            rec.Finish();
        }
        return chain;
    }

    // Tells the progress how far the reading has come.
    void Step() {
        if (progress_ && !progress_->Step(lx_.Pos(), lx_.Size())) throw ReadingStopped{};
    }
    // One record more read; the progress is told now and then.
    void Counted() {
        if (++records_ % kRecordsPerStep == 0) Step();
    }

    Lexer lx_;
    IProjectRebuild* rebuild_;
    IProjectProgress* progress_;
    unsigned records_ = 0;
    int version_ = 0;
    // Describes a part left out while fewer than kMaxWarningLines are.
    template <class Text>
    void Warn(Text text) {
        if (warnings_.size() < kMaxWarningLines) warnings_.push_back(text());
    }

    std::vector<std::string> warnings_;
    std::size_t unknownRecords_ = 0;
    std::size_t linelessEntries_ = 0;
    std::size_t badToolEntries_ = 0;
};

}  // namespace

ProjectReadResult ParseProjectFile(std::string_view bytes, IProjectRebuild* rebuild, IProjectProgress* progress) {
    try {
        return Reader(bytes, rebuild, progress).Read();
    } catch (const ReadingStopped&) {
        ProjectReadResult r;
        r.status = ProjectReadResult::Stopped;
        return r;
    }
}

std::string LeftOutMessage(const ProjectReadResult& r) {
    // Entries without a tool are kept: only what was dropped is "left out".
    std::string t = r.unknownRecords + r.linelessEntries > 0
                        ? "The project was opened, but parts of the file could not be read and were left out:"
                        : "The project was opened, but some of its queue entries have no tool:";
    for (const std::string& l : r.warnings) t += "\r\n" + l;
    if (r.WarningCount() > r.warnings.size()) {
        t += "\r\n... and " + std::to_string(r.WarningCount() - r.warnings.size()) + " more. In all:";
        if (r.unknownRecords > 0) t += " " + std::to_string(r.unknownRecords) + " unknown group records";
        if (r.unknownRecords > 0 && r.linelessEntries > 0) t += ",";
        if (r.linelessEntries > 0)
            t += " " + std::to_string(r.linelessEntries) + " queue entries without a place in the queue list";
        if (r.badToolEntries > 0 && r.unknownRecords + r.linelessEntries > 0) t += ",";
        if (r.badToolEntries > 0) t += " " + std::to_string(r.badToolEntries) + " queue entries with no tool";
        t += ".";
    }
    return t;
}

ProjectReadResult::Status ProjectFileStart(std::string_view start) {
    ProjectReadResult r;
    try {
        Reader(start, nullptr).ReadHeader(r);
    } catch (const MorvError&) {
        // A header cut off inside its quotes, or followed by more values,
        // is no project file's header.
        return ProjectReadResult::NotMorv;
    }
    return r.status;
}

}  // namespace morv
