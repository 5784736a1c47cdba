/*
 * Writes chain elements as JSON objects, each with a kind derived from its flags and end points.
 */
#include "probe_json.h"

namespace morv::probe {

// The order of the tests matters: an element that does not cut is a jump whatever its shape, and
// an arc whose ends coincide stays an arc.
const char* ElementKind(const ChainElement& e) {
    if (!e.cut) return "jump";
    if (!e.isline) return "arc";
    if (e.p1.x == e.p2.x && e.p1.y == e.p2.y) return "point";
    return "line";
}

void WriteElement(JsonWriter& j, const ChainElement& e) {
    j.BeginObject();
    j.Key("kind").String(ElementKind(e));
    j.Key("x1").Double(e.p1.x);
    j.Key("y1").Double(e.p1.y);
    j.Key("x2").Double(e.p2.x);
    j.Key("y2").Double(e.p2.y);
    j.Key("cx").Double(e.center.x);
    j.Key("cy").Double(e.center.y);
    j.Key("sweep").Double(e.sweep);
    j.Key("cut").Bool(e.cut);
    j.Key("skip").Bool(e.skip);
    j.Key("jumpflag").Int(e.jumpflag);
    j.EndObject();
}

void WriteElements(JsonWriter& j, const ElementList& chain) {
    j.BeginArray();
    for (const ChainElement& e : chain) WriteElement(j, e);
    j.EndArray();
}

}  // namespace morv::probe
