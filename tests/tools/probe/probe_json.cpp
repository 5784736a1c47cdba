#include "probe_json.h"

namespace morv::probe {

const char* ElementKind(const ChainElement& e) {
    if (!e.cut) return "jump";
    if (!e.isline) return "arc";
    if (e.p1.x == e.p2.x && e.p1.y == e.p2.y) return "point";
    return "line";
}

nlohmann::json ElementJson(const ChainElement& e) {
    return nlohmann::json{{"kind", ElementKind(e)}, {"x1", e.p1.x},     {"y1", e.p1.y},
                          {"x2", e.p2.x},          {"y2", e.p2.y},     {"cx", e.center.x},
                          {"cy", e.center.y},      {"sweep", e.sweep}, {"cut", e.cut},
                          {"skip", e.skip},        {"jumpflag", e.jumpflag}};
}

nlohmann::json ElementsJson(const ElementList& chain) {
    nlohmann::json list = nlohmann::json::array();
    for (const ChainElement& e : chain) list.push_back(ElementJson(e));
    return list;
}

}  // namespace morv::probe
