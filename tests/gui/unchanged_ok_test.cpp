// Every window that edits a stored record, opened on it and confirmed with
// OK (or Update) without a change, leaves the record as it was, field by
// field: in both units, with values unlike the defaults (a tool, tool 0 and
// entries in the unit the program does not use, a material top other than 0,
// user speeds and feeds, a later segment).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <filesystem>
#include <type_traits>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/project_file_layout.h"
#include "core/queue_list.h"
#include "main_window_fixture.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/settings_dialog.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/material_window.h"
#include "ops/qt/queue_frame.h"
#include "ops/qt/tool_edit_window.h"
#include "ops/qt/tool_table_window.h"
#include "ops/qt/tool_zero_window.h"
#include "ops/qt/window_helpers.h"
#include "ops/tool_library.h"

using namespace morv;
using namespace morv::test;

namespace {

// A record as "name=value" lines, numbers to the last bit.
struct FieldDump {
    std::string out;
    void Flag(const char* n, bool b) { Put(n, b ? "True" : "False"); }
    void Int(const char* n, int16_t v) { Put(n, std::to_string(v)); }
    void Long(const char* n, int32_t v) { Put(n, std::to_string(v)); }
    void Dbl(const char* n, double v) { Put(n, RoundTripText(v)); }
    void Text(const char* n, const std::string& t) { Put(n, "\"" + t + "\""); }
    void SkipDbl() {}
    void SkipInt() {}
    void Put(const char* n, const std::string& v) { out += std::string(n) + "=" + v + "\n"; }
};

std::string EntryRecord(int i) {
    MQEntry e = MQ.at(static_cast<std::size_t>(i));
    FieldDump d;
    mvj::EntryLayout(e, d, 9);
    for (GroupChain& c : e.grp) {
        d.out += "chain\n";
        mvj::ChainLayout(c, d);
        for (double t : c.tabs) d.Dbl("tab", t);
        for (ChainElement& el : c.elements) mvj::ElementLayout(el, d, mvj::kGroupElement);
    }
    return d.out;
}

std::string ToolRecordText(double toolnr) {
    auto r = ToolLib.FindByNumber(toolnr);
    if (!r) return "no tool " + NumText(toolnr);
    FieldDump d;
    d.Dbl("toolnr", r->toolnr);
    d.Text("Description", r->Description);
    d.Dbl("Diameter", r->Diameter);
    d.Long("ismetric", r->ismetric);
    d.Long("Type", r->Type);
    d.Dbl("Teeth", r->Teeth);
    d.Long("ToolMat", r->ToolMat);
    d.Long("Toolcoat", r->Toolcoat);
    d.Dbl("ToothLoadMin", r->ToothLoadMin);
    d.Dbl("ToothLoadMax", r->ToothLoadMax);
    d.Dbl("cutlen", r->cutlen);
    d.Dbl("PlungePct", r->PlungePct);
    return d.out;
}

class UnchangedOk : public MainWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        metric = GetParam();
        other = metric ? "in" : "mm";
        libDir = std::filesystem::temp_directory_path() / ("morv-unchanged-lib-" + std::to_string(::getpid()));
        std::filesystem::remove_all(libDir);
        std::filesystem::create_directories(libDir);
        ASSERT_TRUE(ToolLib.Open((libDir / "morv.db").string())) << ToolLib.OpenError();
        const bool m = metric;
        Open(m ? "unchanged-mm" : "unchanged-in", [m](MemorySettingsStore& s) {
            s.SaveSetting("Options", "Metric", m ? "True" : "False");
            // Tool 0 in the other unit, and nothing of it as it starts.
            s.SaveSetting("Tool", "T0unit", m ? "0" : "1");
            s.SaveSetting("Tool", "T0TLmin", m ? "0.0008" : "0.02");
            s.SaveSetting("Tool", "T0TLmax", m ? "0.008" : "0.2");
            s.SaveSetting("Tool", "T0mat", "1");
            s.SaveSetting("Tool", "T0coat", "1");
            s.SaveSetting("Tool", "T0type", "2");
            s.SaveSetting("Tool", "T0teeth", "3");
            s.SaveSetting("Tool", "T0plunge", "40");
            s.SaveSetting("Constraint", "MaxFeedin", "100");
            s.SaveSetting("Constraint", "MaxFeedmm", "2500");
            s.SaveSetting("Constraint", "MaxRPM", "18000");
            // A row of the user's own in the material table.
            s.SaveSetting("Material", "Mat3Desc", "Brass 360");
            s.SaveSetting("Material", "IMat3", "250");
            s.SaveSetting("Material", "MMat3", "77");
            s.SaveSetting("Material", "FactC3", "2.25");
            s.SaveSetting("Options", "Controller", "1");
            s.SaveSetting("Options", "DXFCOU", m ? "0.02" : "0.0008");
            s.SaveSetting("Options", "4thMaxLen", m ? "0.5" : "0.02");
            s.SaveSetting("Options", "4thsetup", "3");
        });
        ShapePage* page = w->ShapePanel();
        page->SetShapeText(metric ? "D40 H90 D40 H90 D40 H90 D40" : "D2 H90 D2 H90 D2 H90 D2");
        page->Logic().RunShapeProgram();
        ASSERT_TRUE(ShapeSlots[0].active) << w->StatusText();
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        ToolLib.Close();
        std::filesystem::remove_all(libDir);
    }

    // A length in the program's unit, or in the other one.
    std::string Length(double inches) const { return NumText(metric ? inches * 25.4 : inches); }
    std::string OtherLength(double inches) const { return NumText(metric ? inches : inches * 25.4); }

    std::string Settings() const {
        std::string out;
        for (const auto& [key, value] : settings.Values()) out += key.first + "/" + key.second + "=" + value + "\n";
        return out;
    }

    template <class T = QWidget>
    static T* In(QWidget* parent, const char* name) {
        auto* c = parent->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void Enter(QWidget* parent, const char* name, const std::string& text) {
        auto* e = In<QLineEdit>(parent, name);
        ASSERT_TRUE(e && e->isVisible() && e->isEnabled()) << name;
        EnterText(e, QString::fromStdString(text));
    }
    static void Click(QWidget* parent, const char* name) {
        auto* b = In<QAbstractButton>(parent, name);
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
        b->click();
    }
    static void ChooseTool(QWidget* parent, const std::string& startsWith) {
        auto* combo = In<QComboBox>(parent, "ComboTool");
        ASSERT_NE(combo, nullptr);
        const int i = combo->findText(QString::fromStdString(startsWith), Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << startsWith;
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
    static std::string Message(QWidget* in) { return In<QLabel>(in, "MsgPath")->text().toStdString(); }

    // Opens the modal window that `open` shows and runs act in it.
    template <class W = QDialog>
    static void InModal(const std::function<void()>& open, const std::type_identity_t<std::function<void(W*)>>& act) {
        bool ran = false;
        WhenModal<W>([&](W* d) {
            ran = true;
            act(d);
        });
        open();
        EXPECT_TRUE(ran);
    }

    // A command of the menus, from the "Shape" page, where the user finds
    // them all; then back to the "Path" page.
    void Menu(const char* name) {
        w->Tabs()->setCurrentIndex(MainWindow::pgShape);
        QAction* a = w->MenuAction(name);
        ASSERT_TRUE(a && a->isEnabled()) << name;
        a->trigger();
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    }

    // Tool 7 in the unit the program does not use, through the tool table's
    // "Add" (a metric tool: "Metric" ticked converts the chip loads).
    void AddToolInTheOtherUnit() {
        InModal<ToolTableWindow>([&] { Menu("m_tool"); },
                                 [&](ToolTableWindow* table) {
                                     InModal<ToolEditWindow>(
                                         [&] { Click(table, "Command1"); },
                                         [&](ToolEditWindow* add) {
                                             Type(add, "Text1", "7");
                                             Type(add, "Text2", QString::fromStdString("end mill " + other));
                                             if (!metric) Click(add, "Check1");
                                             Type(add, "Text3", QString::fromStdString(OtherLength(0.25)));
                                             Type(add, "Text5", QString::fromStdString(OtherLength(0.75)));
                                             Type(add, "Text4", "3");
                                             Type(add, "Text8", "40");
                                             Click(add, "optTool2");
                                             Click(add, "optCoat2");
                                             Click(add, "OKButton");
                                         });
                                     Click(table, "Command4");
                                 });
    }
    // "Edit" on tool 7 and OK.
    void EditToolUnchanged() {
        InModal<ToolTableWindow>([&] { Menu("m_tool"); },
                                 [&](ToolTableWindow* table) {
                                     table->SelectId(ToolLib.FindByNumber(7)->id);
                                     InModal<ToolEditWindow>([&] { Click(table, "Command2"); },
                                                             [&](ToolEditWindow* edit) { Click(edit, "OKButton"); });
                                     Click(table, "Command4");
                                 });
    }

    int Entries() { return static_cast<int>(MQList.lines.size()); }
    // The re-edit of an entry of tool 0 while tool 0 is set to the
    // program's unit: the entry keeps its own.
    void ReEditToolZero(int i, const char* update) {
        const std::string unit = settings.GetSetting("Tool", "T0unit");
        settings.SaveSetting("Tool", "T0unit", metric ? "1" : "0");
        ReEdit(i, update);
        settings.SaveSetting("Tool", "T0unit", unit);
    }
    // The queue's Edit on entry i; `update` presses the update button of the
    // editor that opens (none for the main panel's types).
    void ReEdit(int i, const char* update) {
        w->PathPanel()->Frame()->HighlightEntry(i);
        if (!update) {
            Click(w.get(), "butMQEdit");
            ASSERT_EQ(In<QAbstractButton>(w.get(), "butAdd2Q")->text(), "Update Queue");
            EXPECT_EQ(Message(w.get()), "");
            Click(w.get(), "butAdd2Q");
            EXPECT_TRUE(In(w.get(), "fra_Queue")->isVisible()) << "the update was refused";
            return;
        }
        InModal([&] { Click(w.get(), "butMQEdit"); },
                [&](QDialog* d) {
                    EXPECT_EQ(Message(d), "") << d->objectName().toStdString();
                    Click(d, update);
                    EXPECT_FALSE(d->isVisible()) << "the update was refused";
                });
    }

    bool metric = false;
    std::string other;  // the unit the program does not use
    std::filesystem::path libDir;
};

TEST_P(UnchangedOk, EveryWindowThatEditsARecordLeavesItAsItWasOnAnUnchangedOK) {
    struct Case {
        const char* window;
        std::function<void()> make;           // stores the record (through its window where it has one)
        std::function<std::string()> record;  // the stored record, every field
        std::function<void()> confirm;        // opens the window on it and confirms unchanged
    };
    int n = -1;  // the queue entry of the case
    const auto entry = [&] { return EntryRecord(n); };
    const auto queued = [&](const std::function<void()>& add) {
        return [&, add] {
            const int before = Entries();
            add();
            ASSERT_EQ(Entries(), before + 1) << "no entry was added: " << Message(w.get());
            n = before;
        };
    };
    const Case cases[] = {
        {"tool edit window", [&] { AddToolInTheOtherUnit(); }, [] { return ToolRecordText(7); },
         [&] { EditToolUnchanged(); }},
        {"tool 0 window", [] {}, [&] { return Settings(); },
         [&] {
             // From the tool panel's unit button, as the user opens it.
             w->OperationPanel()->SelectOperation(opOffsetOut);
             InModal<ToolZeroWindow>([&] { Click(w.get(), "butToolUnit"); },
                                     [&](ToolZeroWindow* t0) { Click(t0, "OKButton"); });
             Click(w.get(), "butCanOP");
         }},
        {"material window", [] {}, [&] { return Settings(); },
         [&] { InModal<MaterialWindow>([&] { Menu("m_mat"); }, [&](MaterialWindow* m) { Click(m, "butOK"); }); }},
        {"settings dialog", [] {}, [&] { return Settings(); },
         [&] {
             InModal([&] { Menu("m_settings"); },
                     [&](QDialog* d) {
                         EXPECT_NE(qobject_cast<SettingsDialog*>(d), nullptr);
                         Click(d, "cmdOK");
                     });
         }},
        {"operation panel, library tool", queued([&] {
             w->OperationPanel()->SelectOperation(opOffsetOut);
             ChooseTool(w.get(), "7 ");
             Enter(w.get(), "txtopinput_0", Length(0.3));
             Enter(w.get(), "txtopinput_1", Length(0.1));
             Enter(w.get(), "txtopinput_2", Length(0.05));  // a material top other than 0
             Enter(w.get(), "txtLeave", Length(0.01));
             Click(w.get(), "butSegUp");
             Click(w.get(), "butSegUp");
             Enter(w.get(), "txtSegPct", "25");
             Click(w.get(), "optMillingtype_1");
             Click(w.get(), "optStrategy_1");
             Enter(w.get(), "txtTspeed", "4321");
             Enter(w.get(), "txtTfeed", metric ? "333.3" : "12.3");
             Click(w.get(), "chkFlood");
             ASSERT_EQ(Message(w.get()), "");
             Click(w.get(), "butAdd2Q");
         }),
         entry, [&] { ReEdit(n, nullptr); }},
        {"operation panel, tool 0", queued([&] {
             w->OperationPanel()->SelectOperation(opOffsetIn);
             Enter(w.get(), "txtopinput_0", Length(0.2));
             Enter(w.get(), "txtopinput_1", Length(0.2));
             Enter(w.get(), "txtTdia", OtherLength(0.125));
             Enter(w.get(), "txtTplunge", metric ? "55.5" : "2.2");
             Click(w.get(), "chkMist");
             ASSERT_EQ(Message(w.get()), "");
             Click(w.get(), "butAdd2Q");
         }),
         entry, [&] { ReEditToolZero(n, nullptr); }},
        {"contour dialog", queued([&] {
             InModal([&] { Click(w.get(), "butSelOp_2"); },
                     [&](QDialog* d) {
                         Enter(d, "txtopinput_0", Length(0.25));
                         Enter(d, "txtopinput_1", Length(0.1));
                         Enter(d, "txtopinput_2", Length(0.04));
                         ChooseTool(d, "7 ");
                         Enter(d, "txtTfeed", metric ? "444.4" : "17.5");
                         Click(d, "optGeomSrc_1");
                         Click(d, "butCLlockselection");
                         Click(d, "optFeatSel_1");
                         Click(d, "chkCLactivetabs");
                         Enter(d, "txtCLnrtabs", "3");
                         Enter(d, "txtCLtablen", Length(0.2));
                         Enter(d, "txtCLtabheight", Length(0.05));
                         Click(d, "optFeatSel_0");
                         Click(d, "chkCLactiveramp");
                         Enter(d, "txtCLrampdist", Length(0.3));
                         EXPECT_EQ(Message(d), "");
                         Click(d, "butAdd2Q_1");
                     });
         }),
         entry, [&] { ReEdit(n, "butAdd2Q_1"); }},
        {"thread milling assistant", queued([&] {
             InModal([&] { w->OperationPanel()->SelectOperation(opThreadMill); },
                     [&](QDialog* d) {
                         auto* grid = In<QTableWidget>(d, "MSFlexGrid");
                         ASSERT_GT(grid->rowCount(), 10);
                         emit grid->cellClicked(8, 1);
                         Enter(d, "txtopinput_3", Length(0.05));
                         Enter(d, "txtopinput_4", "2");
                         Enter(d, "txtopinput_5", Length(0.1));
                         Enter(d, "txtTdia", OtherLength(0.1));
                         Click(d, "chkFlood");
                         EXPECT_EQ(Message(d), "");
                         Click(d, "butAdd2Q");
                     });
         }),
         entry, [&] { ReEditToolZero(n, "butAdd2Q"); }},
        {"gear cutting assistant", queued([&] {
             InModal([&] { w->OperationPanel()->SelectOperation(opGearCut); },
                     [&](QDialog* d) {
                         Enter(d, "txtopinput_0", "20");
                         Click(d, "Command");
                         Enter(d, "txtopinput_2", "3");
                         Enter(d, "txtopinput_3", Length(0.5));
                         Enter(d, "txtopinput_4", Length(0.05));
                         Enter(d, "txtTdia", OtherLength(1));
                         EXPECT_EQ(Message(d), "");
                         Click(d, "butAdd2Q");
                     });
         }),
         entry, [&] { ReEditToolZero(n, "butAdd2Q"); }},
        {"tap head assistant", queued([&] {
             InModal([&] { w->OperationPanel()->SelectOperation(opTapHead); },
                     [&](QDialog* d) {
                         Enter(d, "txtopinput_0", "6");
                         Enter(d, "txtTdia", OtherLength(0.3));
                         EXPECT_EQ(Message(d), "");
                         Click(d, "butAdd2Q");
                     });
         }),
         entry, [&] { ReEditToolZero(n, "butAdd2Q"); }},
        {"spline assistant", queued([&] {
             InModal([&] { w->OperationPanel()->SelectOperation(opSpline); },
                     [&](QDialog* d) {
                         Enter(d, "txtTdia", OtherLength(0.4));
                         Click(d, "chkMist");
                         EXPECT_EQ(Message(d), "");
                         Click(d, "butAdd2Q");
                     });
         }),
         entry, [&] { ReEditToolZero(n, "butAdd2Q"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        c.make();
        if (HasFatalFailure()) return;
        const std::string before = c.record();
        c.confirm();
        EXPECT_EQ(c.record(), before);
    }
    // The entries were what the table means them to be.
    ASSERT_EQ(Entries(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(MQ[static_cast<std::size_t>(i)].tmetric, !metric) << "entry " << i;
    EXPECT_EQ(MQ[0].toolnr, 7);
    EXPECT_EQ(MQ[0].liloseg, 3);
    EXPECT_EQ(MQ[0].lilopos, 25);
    EXPECT_NE(MQ[0].ztop, 0);
    EXPECT_TRUE(MQ[2].GeomSrc && MQ[2].CLactivetabs && MQ[2].CLactiveramp);
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
}

INSTANTIATE_TEST_SUITE_P(BothUnits, UnchangedOk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Metric" : "Inch"; });

}  // namespace
