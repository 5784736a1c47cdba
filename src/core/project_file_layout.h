#pragma once
// The value order of every project-file record, shared by the writer and the
// reader. A layout calls the visitor once per value, in file order:
//   v.Flag(name, b)  v.Int(name, int16)  v.Long(name, int32)
//   v.Dbl(name, double)  v.Text(name, string)
//   v.SkipDbl()  v.SkipInt()   (values of old layouts that are not kept)
// `name` is the field's name in the record.
// The writer's visitor takes the fields by value, the reader's by reference.
#include "core/records.h"

namespace morv::mvj {

// The byte that stands for a double quote inside a text value (texts are
// written between double quotes).
constexpr char kQuoteMark = '\xb6';

// A shape slot: 20 values (versions 8 and 9), 22 (versions 5 to 7: two
// unused Doubles after the heading), 21 (version 4: no point count).
template <class S, class V>
void SlotLayout(S& s, V& v, int version) {
    v.Int("source", s.source);
    v.Int("hand", s.hand);
    v.Flag("active", s.active);
    v.Flag("editdisp", s.editdisp);
    v.Flag("display", s.display);
    v.Flag("tabdisp", s.tabdisp);
    v.Flag("hasgeom", s.hasgeom);
    v.Dbl("heading", s.heading);
    if (version <= 7) {
        v.SkipDbl();
        v.SkipDbl();
    }
    v.Dbl("endx", s.endx);
    v.Dbl("endy", s.endy);
    v.Dbl("minx", s.minx);
    v.Dbl("miny", s.miny);
    v.Dbl("maxx", s.maxx);
    v.Dbl("maxy", s.maxy);
    v.Long("nclosed", s.nclosed);
    v.Long("nopen", s.nopen);
    if (version != 4) v.Long("npoints", s.npoints);
    v.Long("nsegs", s.nsegs);
    v.Int("result", s.result);
    v.Text("sdltext", s.sdltext);
}

// Runs of queue-entry values that the old and the new record share.
template <class E, class V>
void EntryPathFields(E& e, V& v) {
    v.Dbl("retract", e.retract);
    v.Dbl("time", e.time);
    v.Dbl("stepover", e.stepover);
    v.Dbl("liloseg", e.liloseg);
    v.Int("lilocompstrat", e.lilocompstrat);
    v.Int("lilopos", e.lilopos);
    v.Int("multistrat", e.multistrat);
    v.Dbl("stockleave", e.stockleave);
    v.Int("toolnr", e.toolnr);
    v.Text("ToolDesc", e.ToolDesc);
}

template <class E, class V>
void EntryCutFields(E& e, V& v) {
    v.Dbl("speed", e.speed);
    v.Dbl("feed", e.feed);
    v.Dbl("Plunge", e.Plunge);
    v.Flag("Flood", e.Flood);
    v.Flag("Mist", e.Mist);
    v.Dbl("scaleaxisunits", e.scaleaxisunits);
    v.Dbl("scalestockdia", e.scalestockdia);
    v.Dbl("scaleratio1", e.scaleratio1);
    v.Dbl("scaleratio2", e.scaleratio2);
}

// A queue entry: 50 values (version 9), 46 (version 8: no precision
// approach), or the old 30-value record (versions 6 and 7).
template <class E, class V>
void EntryLayout(E& e, V& v, int version) {
    if (version <= 7) {
        v.Flag("selected", e.selected);
        v.Int("selop", e.selop);
        v.Int("pshape", e.pshape);
        v.Int("milltype", e.milltype);
        v.Dbl("ztop", e.ztop);
        v.Dbl("depth", e.depth);
        v.Dbl("step", e.step);
        EntryPathFields(e, v);
        v.Dbl("tooldia", e.tooldia);
        v.Flag("tmetric", e.tmetric);
        EntryCutFields(e, v);
        v.SkipInt();
        v.Flag("ScaleLockAspect", e.ScaleLockAspect);
        return;
    }
    v.Flag("selected", e.selected);
    v.Int("selop", e.selop);
    v.Int("pshape", e.pshape);
    v.Dbl("tooldia", e.tooldia);
    v.Int("milltype", e.milltype);
    v.Dbl("ztop", e.ztop);
    v.Dbl("depth", e.depth);
    v.Dbl("step", e.step);
    v.Int("StepType", e.StepType);
    EntryPathFields(e, v);
    v.Flag("tmetric", e.tmetric);
    EntryCutFields(e, v);
    v.Flag("ScaleLockAspect", e.ScaleLockAspect);
    v.Dbl("CLnsteps", e.CLnsteps);
    v.Dbl("CLstepsize", e.CLstepsize);
    v.Dbl("CLfinalstep", e.CLfinalstep);
    v.Flag("Bidirection", e.Bidirection);
    v.Flag("CLactiveramp", e.CLactiveramp);
    v.Dbl("CLrampdist", e.CLrampdist);
    v.Flag("CLactivetabs", e.CLactivetabs);
    v.Int("CLnrtabs", e.CLnrtabs);
    v.Dbl("CLtablen", e.CLtablen);
    v.Dbl("CLtabheight", e.CLtabheight);
    v.Flag("spareflag", e.spareflag);
    v.Int("ThreadType", e.ThreadType);
    v.Dbl("sparenum", e.sparenum);
    v.Dbl("ThreadMinDia", e.ThreadMinDia);
    v.Dbl("ThreadMajDia", e.ThreadMajDia);
    if (version >= 9) {
        v.Flag("PAenable", e.PAenable);
        v.Dbl("PAangle", e.PAangle);
        v.Dbl("PAdist", e.PAdist);
        v.Dbl("PAfeed", e.PAfeed);
    }
    v.Flag("GeomSrc", e.GeomSrc);
}

// The 13 values of a "GCH" chain record after its tag.
template <class C, class V>
void ChainLayout(C& c, V& v) {
    v.Dbl("pt1.x", c.pt1.x);
    v.Dbl("pt1.y", c.pt1.y);
    v.Dbl("pt2.x", c.pt2.x);
    v.Dbl("pt2.y", c.pt2.y);
    v.Dbl("chainlen", c.chainlen);
    v.Dbl("minx", c.minx);
    v.Dbl("miny", c.miny);
    v.Dbl("maxx", c.maxx);
    v.Dbl("maxy", c.maxy);
    v.Int("hand", c.hand);
    v.Int("cutorder", c.cutorder);
    v.Flag("closed", c.closed);
    v.Int("kind", c.kind);
}

// Element value counts: the "GEL" record of a group, and the elements of
// the flat lists of versions 7 and 4 to 6.
enum ElementForm { kGroupElement = 20, kFlatElementV7 = 19, kFlatElementV4 = 14 };

template <class El, class V>
void ElementLayout(El& e, V& v, ElementForm form) {
    v.Flag("isline", e.isline);
    v.Flag("cut", e.cut);
    v.Flag("skip", e.skip);
    v.Int("jumpflag", e.jumpflag);
    v.Flag("selected", e.selected);
    v.Flag("compsw", e.compsw);
    v.Int("leadkind", e.leadkind);
    if (form != kFlatElementV4) {
        v.Int("passkind", e.passkind);
        v.Int("spare1", e.spare1);
        v.Int("feedpct", e.feedpct);
        v.Int("spare2", e.spare2);
        v.Int("speedpct", e.speedpct);
    }
    if (form == kGroupElement) v.Dbl("elelen", e.elelen);
    v.Dbl("sweep", e.sweep);
    v.Dbl("center.x", e.center.x);
    v.Dbl("center.y", e.center.y);
    v.Dbl("p1.x", e.p1.x);
    v.Dbl("p1.y", e.p1.y);
    v.Dbl("p2.x", e.p2.x);
    v.Dbl("p2.y", e.p2.y);
}

}  // namespace morv::mvj
