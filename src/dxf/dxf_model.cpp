/*
 * Holds the drawing read last and turns the faults met by an import into text for the user. Add
 * and Merge both go through Entry, which finds or makes the record of a fault text, and
 * ImportSummary then writes the collected records as one message. ResetDxfState empties the shared
 * drawing, mask and block cache together.
 */
#include "dxf/dxf_model.h"

#include <string>

#include "core/shared_state.h"
#include "core/web_site.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"

namespace morv {

DxfFile DXFData;

// The reader's EntityType matches names from the file against these strings, and its comparison
// expects them in upper case.
const char* DxfTypeName(DxfType t) {
    switch (t) {
    case DxfType::Line: return "LINE";
    case DxfType::Arc: return "ARC";
    case DxfType::Circle: return "CIRCLE";
    case DxfType::Point: return "POINT";
    case DxfType::Polyline: return "POLYLINE";
    case DxfType::Vertex: return "VERTEX";
    case DxfType::LwPolyline: return "LWPOLYLINE";
    case DxfType::Insert: return "INSERT";
    }
    return "";
}

namespace {
// Kinds of fault a report tells apart; the rest are counted together.
constexpr std::size_t kMaxWarningKinds = 40;
constexpr const char* kOtherFaults = "Other faults";
}  // namespace

void DxfReport::Add(const std::string& text, int64_t line, int64_t times) { Entry(text, line).count += times; }

void DxfReport::Merge(const DxfReport& other) {
    splineCount += other.splineCount;
    for (const DxfWarning& o : other.warnings) Entry(o.text, o.firstLine).count += o.count;
}

DxfWarning& DxfReport::Entry(const std::string& text, int64_t line) {
    for (DxfWarning& w : warnings)
        if (w.text == text) return w;
    // With 39 kinds held, a new text opens the catch-all as entry 40; after that nothing is
    // appended, so back() stays the catch-all.
    if (warnings.size() + 1 >= kMaxWarningKinds) {
        if (warnings.size() + 1 == kMaxWarningKinds) warnings.push_back(DxfWarning{kOtherFaults, 0, line});
        return warnings.back();
    }
    warnings.push_back(DxfWarning{text, 0, line});
    return warnings.back();
}

// Where the program's page on DXF support lives.
const std::string kDxfSupportPage = WebPage("html/dxf_support.html");

DxfSummary ImportSummary(const DxfReport& report) {
    DxfSummary s;
    const char* nl = "\r\n";
    if (report.splineCount > 0) {
        s.title = "DXF Version";
        s.text = "Warning! There were " + std::to_string(report.splineCount) + " splines found in the DXF file." +
                 nl + nl + "The DXF SPLINE entity type is not supported by Morv" + nl +
                 "and you will likely find missing geometry from your import." + nl + nl +
                 "The splines need to be converted to polylines before you attempt" + nl +
                 "to import the file. This can be done by saving the DXF in a " + nl +
                 "DXF R12 (Release 12) compatible format or you may use a " + nl + "third party conversion program." +
                 nl + nl + "Please see the website " + kDxfSupportPage + nl + "for more information.";
    }
    if (!report.warnings.empty()) {
        if (s.title.empty()) s.title = "DXF Import";
        else s.text += std::string(nl) + nl;
        s.text += "Some of the drawing was not imported, or not as drawn:";
        for (const DxfWarning& w : report.warnings) {
            s.text += nl;
            s.text += "- " + w.text + " (" + std::to_string(w.count) + (w.count == 1 ? " time" : " times");
            if (w.firstLine > 0) s.text += (w.count == 1 ? ", at line " : ", first at line ") + std::to_string(w.firstLine);
            s.text += ")";
        }
    }
    return s;
}

void ResetDxfState() {
    DXFData = DxfFile{};
    DXFEntityMask = 0;
    // Cached blocks hold indices into the drawing's blocks, which have just been emptied.
    ResetBlockCache();
}

namespace {
const SharedStateReset kDxfReset(StateScope::Everything, ResetDxfState);
}  // namespace

}  // namespace morv
