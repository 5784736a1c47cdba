#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLocalServer>
#include <QProgressBar>
#include <QTemporaryDir>

#include "core/globals.h"
#include "core/shared_state.h"
#include "core/project_file.h"
#include "core/tracer.h"
#include "gui_support.h"
#include "mainwin/qt/app_setup.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/single_instance.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"

using namespace morv;
using namespace morv::test;

namespace {
QString UniqueName() { return QString("morv-test-%1").arg(QCoreApplication::applicationPid()); }

// The program started in a fresh folder with one file on its command line.
struct StartedWith {
    explicit StartedWith(const std::string& file, const QString& instanceName) : one(UniqueName() + instanceName) {
        StartupOptions options;
        options.args = {file};
        window = StartMorv(paths, settings, box, one, options);
    }
    ~StartedWith() {
        if (window) window->close();
        ErrH.SetMessageBox(nullptr);
    }
    QTemporaryDir dir;
    AppPaths paths{dir.path().toStdString(), dir.path().toStdString(), dir.path().toStdString()};
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    SingleInstance one;
    std::unique_ptr<MainWindow> window;
};
}  // namespace

TEST(SingleInstance, TheSecondCopyIsRefusedAndHandsOverWithOneMessage) {
    SingleInstance first(UniqueName());
    ASSERT_TRUE(first.Claim());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });
    SingleInstance second(UniqueName());
    EXPECT_FALSE(second.Claim());
    EXPECT_TRUE(second.SendActivate());
    WaitFor([&] { return activations > 0; });
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, ALeftOverSocketDoesNotBlockTheNextStart) {
    const QString name = UniqueName() + "-stale";
    // A copy that ended without cleaning up leaves its socket file behind.
    const QByteArray path = (QDir::tempPath() + "/" + name).toLocal8Bit();
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    SingleInstance next(name);
    EXPECT_TRUE(next.Claim());
}

// Another user listening first under the name a copy could once be found
// by in the shared temporary folder is never taken for a running copy: the
// user's socket lies in a folder of the user's own.
TEST(SingleInstance, TheUsersSocketLiesWhereNoOtherUserCanListen) {
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QLocalServer squatter;
    const QString shared = QDir::tempPath() + QString("/Morv-%1").arg(::geteuid());
    QLocalServer::removeServer(shared);
    const bool listening = squatter.listen(shared);
    {
        SingleInstance own;
        EXPECT_EQ(own.Name(), runtime.path() + "/Morv");
        EXPECT_TRUE(own.Claim()) << "a socket in the shared folder counted as a running copy";
        SingleInstance second;
        EXPECT_FALSE(second.Claim());
    }
    if (hadRuntime) qputenv("XDG_RUNTIME_DIR", saved);
    else qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(listening);
}

TEST(Startup, StartsTheWindowAndASecondStartHandsOverAndEnds) {
    QTemporaryDir dir;
    AppPaths paths{dir.path().toStdString(), dir.path().toStdString(), dir.path().toStdString()};
    MemorySettingsStore settings;
    settings.SaveSetting("Options", "Reload", "0");
    ScriptedMessageBox box;
    SingleInstance one(UniqueName() + "-app");
    auto window = StartMorv(paths, settings, box, one, {});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(settings.GetSetting("Options", "Gridmm"), "10");  // defaults written
    EXPECT_EQ(GridSpacing, 1.0f);                                // inch by default
    EXPECT_TRUE(box.shown.empty());

    ScriptedMessageBox box2;
    MemorySettingsStore settings2;
    SingleInstance two(UniqueName() + "-app");
    bool activated = false;
    QObject::connect(&one, &SingleInstance::activateRequested, [&] { activated = true; });
    EXPECT_FALSE(StartMorv(paths, settings2, box2, two, {}));
    ASSERT_EQ(box2.shown.size(), 1u);
    EXPECT_EQ(box2.shown[0].title, "Multiple Copies");
    EXPECT_EQ(box2.shown[0].text, "Another copy of Morv is\r\nrunnning on this system.");
    EXPECT_EQ(settings2.Count(), 0u);  // the second copy set nothing up
    WaitFor([&] { return activated; });
    EXPECT_TRUE(activated);
    window->close();
    ErrH.SetMessageBox(nullptr);
}

TEST(Startup, AProjectOnTheCommandLineIsOpened) {
    QTemporaryDir dir;
    const QString project = dir.filePath("my job.mvj");
    // A saved program slot that was not drawn when it was saved: opening
    // runs it and gives it the group of its own chain.
    std::array<ShapeSlot, kUserSlotCount> saved;
    saved[3].sdltext = "D10 H90 D10";
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(ProjectFileText(saved, {})));
    f.close();
    AppPaths paths{dir.path().toStdString(), dir.path().toStdString(), dir.path().toStdString()};
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    SingleInstance one(UniqueName() + "-cmd");
    StartupOptions options;
    options.args = {"\"" + project.toStdString() + "\""};
    auto window = StartMorv(paths, settings, box, one, options);
    ASSERT_TRUE(window);
    for (const auto& m : box.shown) ADD_FAILURE() << m.title << ": " << m.text;
    EXPECT_EQ(ProjectPath, project.toStdString());
    EXPECT_FALSE(ProjectChanged);
    EXPECT_EQ(window->windowTitle().toStdString(), "Morv " + project.toStdString());
    EXPECT_TRUE(ShapeSlots[3].active);
    ASSERT_EQ(ShapeSlots[3].grp.size(), 1u);
    EXPECT_EQ(ShapeSlots[3].grp[0].elements.size(), 2u);
    EXPECT_EQ(ShapeSlots[3].nsegs, 2);
    window->close();
    ErrH.SetMessageBox(nullptr);
}

TEST(Startup, ANewerProjectOnTheCommandLineIsRefused) {
    QTemporaryDir dir;
    const QString project = dir.filePath("new.mvj");
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"MorvV10\"\r\n0\r\n");
    f.close();
    AppPaths paths{dir.path().toStdString(), dir.path().toStdString(), dir.path().toStdString()};
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    SingleInstance one(UniqueName() + "-cmd2");
    StartupOptions options;
    options.args = {project.toStdString()};
    auto window = StartMorv(paths, settings, box, one, options);
    ASSERT_TRUE(window);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Version check");
    EXPECT_TRUE(ProjectPath.empty());
    window->close();
    ErrH.SetMessageBox(nullptr);
}

TEST(Startup, AProjectOpenedAtStartIsDrawn) {
    StartedWith start(std::string(MORV_TEST_DATA) + "/core/project_v8.mvj", "-draw");
    const auto& window = start.window;
    ASSERT_TRUE(window);
    EXPECT_TRUE(start.box.shown.empty());
    int shown = 0;
    for (int s = 0; s < kUserSlotCount; ++s) shown += ShapeSlots[s].display && ShapeSlots[s].maxx > ShapeSlots[s].minx;
    ASSERT_GT(shown, 0);
    WaitFor([&] { return window->View()->isValid(); });
    QImage img = window->View()->grabFramebuffer();
    int drawn = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) drawn += img.pixelColor(x, y) == QColor(255, 255, 255);
    EXPECT_GT(drawn, 50);
}

// A drawing named on the command line: its reading shows in the progress
// strip, however small the drawing, and the window (its main view's first
// frame) is drawn by then.
TEST(Startup, TheWindowIsDrawnBeforeADrawingOnTheCommandLineIsRead) {
    // The frames the main view had drawn when the strip first came up.
    struct Watch : QObject {
        int frames = -1;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (frames < 0 && e->type() == QEvent::Show && qobject_cast<QProgressBar*>(watched))
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* main = qobject_cast<MainWindow*>(w)) frames = main->View()->FrameCount();
            return false;
        }
    } watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    StartedWith start(std::string(MORV_TEST_DATA) + "/dxf/square_arc.dxf", "-dxf");
    QCoreApplication::instance()->removeEventFilter(&watch);
    ASSERT_TRUE(start.window);
    EXPECT_TRUE(start.box.shown.empty());
    EXPECT_GT(watch.frames, 0);
    EXPECT_EQ(ShapeSlots[0].nsegs, 4);  // and the drawing is read
}
