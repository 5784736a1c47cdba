// The save dialogs as a user meets them: a name typed without its extension
// where the file with it exists asks before it is replaced (File > Save As,
// File > Export DXF).
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>

#include "core/file_io.h"
#include "core/globals.h"
#include "main_window_fixture.h"
#include "test_chains.h"

using namespace morv;
using namespace morv::test;

namespace {

// The file dialog: the name typed, then Save.
ModalScript::Step Type(const QString& name) {
    // A step returns false when the widget is not the one it expects and true once it has acted.
    // The two object names are those of Qt's own file dialog, so a native dialog would not be
    // recognised.
    return [name](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return false;
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
        if (!edit || !buttons) return false;
        edit->setText(name);
        // The button is found by its role, which does not depend on its caption. The click can
        // open the replacement question before it returns, so the next step may run while this one
        // is still inside it.
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
        return true;
    };
}

ModalScript::Step Cancel() {
    return [](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (d) d->reject();
        return d != nullptr;
    };
}

// The replacement question: its text kept, then answered.
ModalScript::Step Answer(QString& text, QMessageBox::StandardButton answer) {
    // The text is taken before the click closes the box. It is captured by reference, so the
    // caller's string must outlive the script.
    return [&text, answer](QWidget* w) {
        auto* m = qobject_cast<QMessageBox*>(w);
        if (!m) return false;
        text = m->text();
        m->button(answer)->click();
        return true;
    };
}

class SaveDialogTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("save-dialog");
        std::filesystem::create_directories(dir);
        // The remembered files lie in dir, where the tests expect a bare name typed into either
        // dialog to end up.
        settings.SaveSetting("Setup", "RecentFile1", (dir / "last.mvj").string());
        settings.SaveSetting("Setup", "RecentFilex", (dir / "last.dxf").string());
    }
    void TearDown() override {
        // Save As sets this global, and the next test expects it empty.
        ProjectPath.clear();
        MainWindowFixture::TearDown();
    }
    std::string File(const char* name) const { return (dir / name).string(); }
};

TEST_F(SaveDialogTest, SaveAsAsksBeforeReplacingTheProjectTypedWithoutExtension) {
    WriteFileReplacing(File("pito.mvj"), "old project");
    QString question;
    {
        // No: back in the dialog, which then is cancelled.
        ModalScript script({Type("pito"), Answer(question, QMessageBox::No), Cancel()});
        // trigger() returns only after the dialogs have closed, so the script has to exist before
        // it.
        w->MenuAction("m_saveas")->trigger();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(question, "pito.mvj already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadWholeFile(File("pito.mvj")), "old project");
    EXPECT_TRUE(ProjectPath.empty());
    {
        // Emptied so that the check below proves the question was asked a second time.
        question.clear();
        ModalScript script({Type("pito"), Answer(question, QMessageBox::Yes)});
        w->MenuAction("m_saveas")->trigger();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_FALSE(question.isEmpty());
    EXPECT_EQ(ProjectPath, File("pito.mvj"));
    EXPECT_NE(ReadWholeFile(File("pito.mvj")), "old project");
    // The name without its extension must not have become a file of its own.
    EXPECT_FALSE(std::filesystem::exists(File("pito")));
}

TEST_F(SaveDialogTest, SecondExportUnderTheSameBareNameAsks) {
    ShapeSlots[0].active = true;
    ShapeSlots[0].source = ssCAD;
    ShapeSlots[0].grp = {Chain({Line(0, 0, 3, 4)}, false)};
    const auto exportAs = [&](std::deque<ModalScript::Step> steps) {
        // The export window, its Export, the file dialog and what follows;
        // then the window's own report.
        steps.push_front([](QWidget* w) {
            // The export window is known by its OKButton; file dialogs are excluded, so this step
            // cannot act on the wrong window.
            auto* ok = w->findChild<QPushButton*>("OKButton");
            if (!ok || qobject_cast<QFileDialog*>(w)) return false;
            ok->click();
            return true;
        });
        ModalScript script(std::move(steps));
        w->MenuAction("m_exportdxf")->trigger();
        EXPECT_TRUE(script.Done());
    };
    QString question;
    exportAs({Type("export1")});
    ASSERT_TRUE(std::filesystem::exists(File("export1.dxf")));
    const std::string first = ReadWholeFile(File("export1.dxf"));
    box.shown.clear();

    // The line's end moves from 3,4 to 7,1, so a second export would write different text and the
    // comparison with the first one means something.
    ShapeSlots[0].grp[0].elements[0].p2 = {7, 1, 0};
    exportAs({Type("export1"), Answer(question, QMessageBox::No), Cancel()});
    EXPECT_EQ(question, "export1.dxf already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadWholeFile(File("export1.dxf")), first);
}

}  // namespace
