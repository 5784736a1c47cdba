#pragma once
// The shape library's table Shape, in the same database file as the tools
// (it shares the tool library's connection). Names are found without
// regard to the case of their letters; every value is a bound parameter.
#include "ops/tool_library.h"
#include "sdl/shape_library.h"

namespace morv {

class ShapeTable : public IShapeStore {
public:
    explicit ShapeTable(const ToolLibrary& db) : db_(db) {}

    std::vector<LibraryShape> List() const override;
    std::optional<LibraryShape> FindByName(const std::string& name) const override;
    std::int64_t Add(const LibraryShape& shape) override;
    void Update(const LibraryShape& shape) override;
    void Delete(std::int64_t id) override;

private:
    sqlite3* Connection(bool write) const;
    std::vector<LibraryShape> Query(const char* where, const std::string* arg) const;
    const ToolLibrary& db_;
};

// The program's shape library, in the database of ToolLib.
extern ShapeTable ShapeLib;

}  // namespace morv
