#pragma once
// The DXF R12 ("AC1009") writer: shape slots out as one ASCII DXF file of
// LINE, ARC, CIRCLE and POINT entities, every entity on layer 0, with one
// LAYER table entry per exported slot named by its number. Lines end in
// CR LF.
//
// The export works on copies: the group being edited, the working chains,
// the current slot and every slot are as they were afterwards. A program
// slot whose flat chain is empty has its program run for the export alone.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// A real value of the file: "." as decimal separator whatever the locale,
// up to 15 significant digits, no trailing zeros, no point when whole, the
// exponent form below 1E-04 and from 1E+15 in size ("1E-05"). Zero is "0".
std::string DxfNumber(double x);

// What a cutting element is written as: nothing (a jump), a POINT, a LINE,
// an ARC running counter-clockwise from angle1 to angle2, or a CIRCLE. Its
// numbers are written as DxfNumber writes them, but those marked exact,
// which are written with every digit their double needs (where the two
// ends of a joint are made to read back as one point).
struct DxfEntityForm {
    enum Kind { kNone, kPoint, kLine, kArc, kCircle } kind = kNone;
    Point3 p1, p2;  // a point, a line
    Point3 centre;  // an arc, a circle
    double radius = 0, angle1 = 0, angle2 = 0;
    bool clockwise = false;  // an arc written from its end (angle1) to its start
    bool exactP1 = false, exactP2 = false, exactAngle1 = false, exactAngle2 = false, exactCentre = false;
};

// The entity of a cutting element (see DxfR12Writer::Element).
DxfEntityForm DxfFormOf(const ChainElement& e);

// The drawing extents of the header.
struct DxfExtents {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

// Builds the text of one file, item by item.
class DxfR12Writer {
public:
    // Everything from the comment line to the ENTITIES section header, with
    // one LAYER entry per slot number of `layers`.
    void Header(const DxfExtents& extents, const std::vector<int>& layers);
    void Line(int layer, const Point3& p1, const Point3& p2);
    void Arc(int layer, const Point3& centre, double radius, double startAngle, double endAngle);
    void Circle(int layer, const Point3& centre, double radius);
    void PointEntity(int layer, const Point3& p);
    // One cutting element as its entity: a point, a line, a full circle
    // (sweep +360 or -360) or an arc running counter-clockwise from its start
    // angle to its end angle. Jumps write nothing.
    void Element(int layer, const ChainElement& e);
    void Entity(int layer, const DxfEntityForm& f);
    // Ends the ENTITIES section and the file.
    void Footer();

    const std::string& Text() const { return text_; }

private:
    void Item(int code, const std::string& value);
    void Real(int code, double value);
    void Real(int code, double value, bool exact);
    // The entity's name, its layer and its first point (z 0).
    void EntityStart(const char* name, int layer, const Point3& p, bool exact = false);
    std::string text_;
};

// How a program slot whose flat chain is empty gets its chain: runs the
// slot's program text into ShapeSlots[slot].chain (ProcessCAD without a
// drawing or a message). Empty: such a slot exports nothing.
using DxfRunProgram = std::function<void(int slot)>;

// What the file could not keep of the slots' closed chains: a drawing keeps
// no direction of its own, and the import walks each closed chain from the
// end it reaches first (see BuildDxfExport).
struct DxfExportNotes {
    // Closed chains that may come back turned the other way (a whole
    // circle drawn counter-clockwise: a CIRCLE has no direction; a chain
    // whose joint the walk starts at is apart by more than the rounding of
    // the file's numbers).
    std::size_t turned = 0;
    // The drawing held too many closed chains for the order the import
    // takes them in to be worked out: each is written for an import that
    // reaches it from the origin, and may come back turned.
    bool unchecked = false;
    bool Empty() const { return turned == 0 && !unchecked; }
    // What to tell the user ("" when everything is kept).
    std::string Text() const;
};

// The file text of the given user slots (0..9, in the order given): the
// extents over their groups (arcs by their true extent), a LAYER entry per slot (and one for layer 0,
// which every entity lies on, when slot 0 is not among them), then the cutting
// elements of each slot's group in chain order. An active program slot's
// group is rebuilt from its flat chain; a slot without chains adds no
// entity and does not widen the extents. Nothing global changes, also when
// it fails (MorvError).
//
// A closed chain is written so that the import reads it back turning the
// way it runs: from the element whose start the import's walk reaches
// first, the ends of that joint made to read back as one point where the
// file's numbers would part them. What cannot be kept goes to `notes`.
std::string BuildDxfExport(const std::vector<int>& slots, const DxfRunProgram& runProgram,
                           DxfExportNotes* notes = nullptr);

// Writes BuildDxfExport's text to path, replacing any file there only once
// the whole text is written (no half file on failure). Throws MorvError.
DxfExportNotes ExportDxfFile(const std::string& path, const std::vector<int>& slots,
                             const DxfRunProgram& runProgram);

}  // namespace morv
