#pragma once
// The shape library: named shape programs kept in the table Shape of the
// library database, inserted into a program by the I command (as text read
// in place of the command) or copied into the shape text by the library
// window.
//
// The table itself lives behind IShapeStore (the program's is the SQLite
// table beside the tools); everything here runs against any store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdl/sdl_parser.h"

namespace morv {

class ISettingsStore;

// One row of table Shape.
struct LibraryShape {
    std::int64_t id = 0;  // the row's key; 0 for a shape not yet stored
    std::string Name;
    std::string Description;
    int ismetric = 0;     // non-zero: the program is in millimetres
    std::string shape;    // the program, lines ended by CR LF

    bool IsMetric() const { return ismetric != 0; }
    bool operator==(const LibraryShape&) const = default;
};

// The table of library shapes. Every failure to read or write throws
// MorvError.
class IShapeStore {
public:
    virtual ~IShapeStore() = default;
    // Every shape, in the order in which they were added.
    virtual std::vector<LibraryShape> List() const = 0;
    // The first shape (in list order) whose name equals `name`, letters
    // compared without regard to case.
    virtual std::optional<LibraryShape> FindByName(const std::string& name) const = 0;
    // Stores a new row; returns its key.
    virtual std::int64_t Add(const LibraryShape& shape) = 0;
    // Writes every field of the row shape.id.
    virtual void Update(const LibraryShape& shape) = 0;
    virtual void Delete(std::int64_t id) = 0;
};

// How deep library inserts and library block calls may nest.
inline constexpr int kMaxLibraryNesting = 64;

// Expands the blocks of a cleaned library program in place: definitions
// (B, N) and inline R blocks innermost first, then the R calls, which may
// only call blocks 0 to 9 of the same program. Returns 0, or the code of
// the first failure (block codes as in a program, 11 to 16 for a call). A
// block that calls itself, or an expansion beyond the parse limits, fails
// instead of growing without end.
int16_t ExpandLibraryBlocks(std::string& text, const ParseLimits& limits = {});

// The I command's look-up through a store: the shape found by name,
// cleaned, converted to the units of the setting Metric (section Options,
// millimetres when missing; the M and E positions are converted with the
// lengths), its blocks expanded and scaled. 102 when the name is not in
// the library; 105 when the library cannot be read or the shape's program
// is not valid or cannot be converted.
class LibraryInserter : public IShapeLibrary {
public:
    // `limits` bound the expansion of a shape's blocks before it is
    // inserted (the program's own unless told).
    LibraryInserter(const IShapeStore& store, const ISettingsStore& settings, const ParseLimits& limits = {})
        : store_(store), settings_(settings), limits_(limits) {}
    int16_t InsertText(const std::string& name, double scale, std::string& text) override;

private:
    const IShapeStore& store_;
    const ISettingsStore& settings_;
    ParseLimits limits_;
};

// ---- the library window ----

// The add window's refusal of a name, or "" when the name may be stored: 1 to
// 8 characters, each a letter, a digit, "_" or "-" (the I command could find
// no other), and no shape of that name in the store yet.
std::string CheckNewShapeName(const IShapeStore& store, const std::string& name);

// The shape text with an I command naming the shape inserted after byte
// `pos` (the end of the selection), on a line of its own.
std::string InsertBlockText(const std::string& text, std::size_t pos, const std::string& name);
// The shape text with a library shape's program inserted after byte `pos`,
// on lines of its own.
std::string InsertCodeText(const std::string& text, std::size_t pos, const std::string& program);

// The question before a shape is deleted.
std::string DeleteShapeQuestion(const std::string& name);

}  // namespace morv
