/*
 * Turns mouse events into changes of the view's window, pan, rotation centre and selection
 * rectangle, and into calls on the group actions. A press starts a pan, a zoom or a pick and
 * stores its point; moves apply the step since the last event and store the new position. A pick
 * that misses clears PickHit and records the press point, which lets a later move open the
 * rectangle. The release ends the drags and applies the rectangle.
 */
#include "view/navigation.h"

#include <cmath>

#include "core/globals.h"
#include "core/tracer.h"
#include "view/view_math.h"
#include "view/view_state.h"

namespace morv {

namespace {
constexpr int kLeft = 1, kRight = 2;
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
constexpr int kModeDirection = 6, kModeOrder = 8;

ViewEdges CurrentEdges(const ViewState& v) { return {v.left, v.right, v.bottom, v.top}; }
}  // namespace

PickHits ParseSelectBuffer(const uint32_t* buffer, std::size_t size, int count) {
    PickHits h;
    if (count < 0) {
        h.overflow = true;
        return h;
    }
    std::size_t at = 0;
    for (int r = 0; r < count; ++r) {
        // A record is a name count, two depths and the names, 3 + n entries. With size 8, a first
        // record of one name ends at 4; a second claiming two names would need 9, so one record is
        // returned.
        if (at + 3 > size) break;
        const uint32_t n = buffer[at];
        if (at + 3 + n > size) break;
        HitRecord rec;
        rec.minDepth = buffer[at + 1];
        rec.maxDepth = buffer[at + 2];
        rec.names.assign(buffer + at + 3, buffer + at + 3 + n);
        h.records.push_back(std::move(rec));
        at += 3 + n;
    }
    return h;
}

bool IsHandleDepth(uint32_t depth) {
    // z -0.4 lies at window depth 0.7; implementations scale it to 32 bits
    // with a little rounding of their own.
    const double expected = 0.7 * 4294967295.0;
    // Accepts about 0.69 to 0.71 of the full range. Elements drawn at z 0, -0.1 and -0.2 lie at
    // 0.5, 0.55 and 0.6, well outside it.
    return std::fabs(static_cast<double>(depth) - expected) < 4294967295.0 * 0.01;
}

void MainViewNavigator::ReleaseAutoFit() {
    if (!view_.autoScale) return;
    actions_.ShowScaleButton(false);
    view_.autoScale = false;
}

void MainViewNavigator::WheelMouse(int distance, double x, double y, double w, double h) {
    MORV_TRACE("WheelMouse");
    RunCommand([&] {
        ViewState& v = view_;
        const double old = v.scale;
        v.scale *= distance > 0 ? 1.02 : 0.98;
        if (v.scale < 1e-6) v.scale = 1e-6;
        if (w > 0 && h > 0 && v.right > v.left && v.top > v.bottom) {
            // Keep the point under the cursor in place.
            const Point3 p = PixelToDrawing(x, y, w, h, CurrentEdges(v));
            // p comes from the old edges. With scale 100 to 102, p.x 10 and centre 0, the centre
            // moves to -0.2, so its distance grows by the same 1.02. At the lower limit of the
            // scale f is 1 and nothing shifts.
            const double f = v.scale / old;
            v.centerX = p.x + (v.centerX - p.x) * f;
            v.centerY = p.y + (v.centerY - p.y) * f;
            const ViewEdges e = EdgesOf(v.centerX, v.centerY, v.scale, v.aspect);
            v.left = e.left;
            v.right = e.right;
            v.bottom = e.bottom;
            v.top = e.top;
        }
        ReleaseAutoFit();
    });
}

void MainViewNavigator::EnableAutoScale() {
    MORV_TRACE("Plotogl_DblClick");
    RunCommand([&] {
        actions_.ShowScaleButton(true);
        view_.autoScale = true;
    });
}

void MainViewNavigator::PressButton(int button, int shift, double x, double y, IPickSource& picker) {
    MORV_TRACE("PlotOGL_MouseDown");
    RunCommand([&] {
        BtnLeft = (button & kLeft) != 0;
        BtnRight = (button & kRight) != 0;
        KeyCtrl = (shift & kCtrl) != 0;
        KeyShift = (shift & kShift) != 0;
        KeyAlt = (shift & kAlt) != 0;
        // Tested before Shift, so left with Ctrl and Shift pans; the right button pans whatever
        // keys are held.
        if ((BtnLeft && KeyCtrl) || BtnRight) {
            PanDrag = true;
            DragX = x;
            DragY = y;
        } else if (BtnLeft && KeyShift) {
            ZoomDrag = true;
            DragX = x;
            DragY = y;
        } else if (BtnLeft && PickEnabled) {
            Pick(x, y, picker);
        }
    });
}

void MainViewNavigator::Pick(double x, double y, IPickSource& picker) {
    const PickHits hits = picker.PickAt(x, y);
    auto miss = [&] {
        PickHit = false;
        MarqueeX0 = x;
        MarqueeY0 = y;
    };
    if (hits.overflow || hits.records.empty()) return miss();
    PickHit = true;
    uint64_t best = UINT64_MAX;
    int64_t slot = -1;
    int64_t number = -1;
    for (const HitRecord& r : hits.records) {
        if (r.names.empty()) {
            if (IsHandleDepth(r.minDepth)) {
                // Stays set even when the search ends as a miss: MovePointer tests RotDrag before
                // it opens a rectangle, so dragging the handle opens none.
                RotDrag = true;
                DragX = x;
                DragY = y;
            }
            continue;
        }
        if (r.minDepth < best) {
            best = r.minDepth;
            slot = r.names[0];
            if (r.names.size() >= 2) number = r.names[1];
        }
    }
    // Both start at -1 in 64 bits, a value no 32-bit name can take, so records without an element
    // number end as a miss.
    if (slot != choices_.slot || number < 0) return miss();
    const auto n = static_cast<int32_t>(number);
    if (choices_.drawingMode == kModeOrder) {
        actions_.SetOrder(n);
        ProjectChanged = true;
    } else if (choices_.drawingMode == kModeDirection && KeyAlt) {
        actions_.SetClosedChainFirstElement(n);
        ProjectChanged = true;
    } else {
        actions_.ToggleSelect(n, CursorIdLast, CursorIdFirst);
    }
    actions_.PlotGroup(choices_.slot);
    actions_.UpdateGroupShape(choices_.slot);
}

void MainViewNavigator::MovePointer(int button, int /*shift*/, double x, double y, double w, double h) {
    MORV_TRACE("Plotogl_MouseMove");
    RunCommand([&] {
        BtnLeft = (button & kLeft) != 0;
        if (PanDrag) {
            ReleaseAutoFit();
            view_.panX = 5 * (x - DragX);
            view_.panY = 5 * (y - DragY);
            DragX = x;
            DragY = y;
        }
        if (ZoomDrag) {
            ReleaseAutoFit();
            // Only the direction counts, one 2% step per event: down shows more, up less.
            const float dy = static_cast<float>(DragY);
            if (dy < y) view_.scale *= 1.02;
            else if (dy > y) view_.scale *= 0.98;
            DragY = y;
            if (view_.scale <= 0) view_.scale = 1e-7;
        }
        if (w <= 0 || h <= 0) return;
        const ViewEdges e = CurrentEdges(view_);
        Marquee& marquee = view_.marquee;
        if (RotDrag) {
            // Pixels become drawing units: 10 pixels in a view 800 wide that shows 400 units move
            // the centre by 5. y is subtracted because pixel y grows downwards.
            view_.rotCenter.x += (x - DragX) * (e.right - e.left) / w;
            view_.rotCenter.y -= (y - DragY) * (e.top - e.bottom) / h;
            DragX = x;
            DragY = y;
        } else if (!PickHit && BtnLeft && PickEnabled && !ZoomDrag &&
                   (static_cast<float>(x) != static_cast<float>(MarqueeX0) ||
                    static_cast<float>(y) != static_cast<float>(MarqueeY0))) {
            marquee.active = true;
            marquee.start = PixelToDrawing(MarqueeX0, MarqueeY0, w, h, e);
        }
        if (marquee.active) marquee.end = PixelToDrawing(x, y, w, h, e);
    });
}

void MainViewNavigator::ReleaseButton(int button, int /*shift*/, double /*x*/, double /*y*/) {
    MORV_TRACE("Plotogl_MouseUp");
    RunCommand([&] {
        if ((button & (kLeft | kRight)) == 0) return;
        PanDrag = ZoomDrag = RotDrag = false;
        Marquee& marquee = view_.marquee;
        if (marquee.active) {
            // Closed before the actions run. The corners date from the last move; the release
            // position is not used.
            marquee.active = false;
            actions_.MarqueeSelect(marquee.start, marquee.end);
            actions_.PlotGroup(choices_.slot);
        }
    });
}

}  // namespace morv
