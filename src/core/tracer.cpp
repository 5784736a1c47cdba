/*
 * Keeps the stack of running procedure names for each thread and turns errors into a log entry and
 * a message box. A MorvError copies the stack as it is constructed; HandleError stores the error's
 * details and passes that copy to Report, which writes the file before showing the box. With
 * tracing on, pushed names and operation texts also go to a trace file. The name stacks need no
 * lock, but the trace file is shared between threads and is used under traceMutex.
 */
#include "core/tracer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "core/shared_state.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/user_data_dir.h"

namespace morv {

ErrorHandler ErrH;

namespace tracer_detail {
namespace {
// Releases a thread's name stack when the thread ends.
struct NameStackRelease {
    ~NameStackRelease() {
        // Emptying the stack afterwards leaves no pointer to the freed array.
        delete[] tNames.names;
        tNames = NameStack{};
    }
};
}  // namespace

void Grow(NameStack& stack) {
    // Made on the first growth in a thread, so that a thread which never pushes a name has nothing
    // to release at its end.
    thread_local NameStackRelease release;
    // Room goes from 0 to 64, then 128, and so on. The new array starts out as null pointers, and
    // only the names in use are copied.
    const std::size_t room = stack.room + 64;
    auto* names = new const char*[room]();
    std::copy(stack.names, stack.names + stack.count, names);
    delete[] stack.names;
    stack.names = names;
    stack.room = room;
}
}  // namespace tracer_detail

namespace {
const SystemClock kSystemClock;
// The trace file's lines and its opening and closing, one thread at a time.
std::mutex traceMutex;

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}
}  // namespace

// The base class copies the description before the member takes it by move. The snapshot has to be
// taken here: once the throw unwinds, each TraceScope pops its name and the failing procedures are
// gone from the stack.
MorvError::MorvError(int number, std::string description, int line)
    : std::runtime_error(description),
      number_(number),
      line_(line),
      description_(std::move(description)),
      stack_(ErrH.Snapshot()) {}

void Fail(int number, const std::string& description, int line) {
    throw MorvError(number, description, line);
}

std::string DefaultErrorLogPath() {
    const std::string folder = DefaultUserDataDir();
    return folder.empty() ? std::string() : (std::filesystem::path(folder) / "error.log").string();
}

ErrorHandler::ErrorHandler() : destination_(DefaultErrorLogPath()), logFolder_(DefaultUserDataDir()) {}

namespace {
// The folder of a report or trace file exists before the file is opened (the
// user's data folder is created on first use).
void MakeParentFolder(const std::string& file) {
    // A failure to create the folder is not reported here; it shows when the file cannot be
    // opened.
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}
}  // namespace

ErrorHandler::~ErrorHandler() {
    if (traceFile_) std::fclose(traceFile_);
}

void ErrorHandler::Reset() {
    {
        // Closed under the lock, so that no other thread is writing a line to the file at that
        // moment.
        const std::lock_guard lock(traceMutex);
        if (traceFile_) std::fclose(traceFile_);
        traceFile_ = nullptr;
    }
    tracer_detail::NameStack& names = tracer_detail::tNames;
    std::fill(names.names, names.names + names.room, nullptr);
    names.count = 0;
    names.capacity = 10;
    expandedInfo_ = false;
    displayMsg_ = true;
    errNumber_ = errLine_ = 0;
    errDescription_.clear();
    errProcedure_.clear();
    appTitle_.clear();
    destination_ = DefaultErrorLogPath();
    currentOperation_.clear();
    traceOn_ = false;
    tracePath_.clear();
    logFolder_ = DefaultUserDataDir();
    // Without a box errors go only to the log, and without a clock the system clock is used, until
    // start-up or a test sets them again.
    box_ = nullptr;
    clock_ = nullptr;
    renderHook_ = nullptr;
    major_ = 1;
    minor_ = 0;
    revision_ = 0;
}

namespace {
// Registered for Everything, so a Project reset leaves the tracer and its settings alone.
const SharedStateReset kTracerReset(StateScope::Everything, [] { ErrH.Reset(); });
}  // namespace

std::vector<const char*> ErrorHandler::Snapshot() const {
    const tracer_detail::NameStack& names = tracer_detail::tNames;
    // Copies the pointers, not the characters, so a pushed name must outlive every error that
    // carries it; string literals do.
    return std::vector<const char*>(names.names, names.names + names.count);
}

std::string ErrorHandler::CurrentProcedure() const {
    const tracer_detail::NameStack& names = tracer_detail::tNames;
    return names.count == 0 ? std::string() : std::string(names.names[names.count - 1]);
}

void ErrorHandler::HandleError(const MorvError& e) {
    errNumber_ = e.Number();
    errLine_ = e.Line();
    errDescription_ = e.Description();
    Report(e.Stack());
}

void ErrorHandler::HandleError(int number, int line, const std::string& description) {
    errNumber_ = number;
    errLine_ = line;
    errDescription_ = description;
    // No exception brought a stack along, so the names are those of the procedures still running
    // at this call, not of any that have already returned.
    Report(Snapshot());
}

void ErrorHandler::Report(const std::vector<const char*>& stack) {
    errProcedure_ = stack.empty() ? std::string() : std::string(stack.back());
    // The fallback title stays set after the first report, and AppTitle returns it from then on.
    if (appTitle_.empty()) appTitle_ = "Morv";
    WriteErrorReport(stack);
    // Turning the message off silences only the box; the log entry above is written either way.
    if (displayMsg_ && box_) {
        box_->Beep();
        box_->Show(MessageText(errProcedure_), appTitle_, mb::Critical | mb::OKOnly);
    }
}

std::string ErrorHandler::MessageText(const std::string& procedure) const {
    std::string t = "The following error has occurred in procedure: \r\n";
    t += procedure + " on line " + (errLine_ == 0 ? std::string("<unknown>") : std::to_string(errLine_));
    t += "\r\nError (" + std::to_string(errNumber_) + ") " + errDescription_;
    if (!currentOperation_.empty()) t += "\r\nCurrent Operation: " + currentOperation_;
    return t;
}

std::string ErrorHandler::ReportText(const std::vector<const char*>& stack) const {
    const std::string nl = "\r\n";
    std::string r;
    r += appTitle_ + " Application Error Information" + nl;
    r += "==================================" + nl;
    r += "Version        : " + std::to_string(major_) + "." + std::to_string(minor_) + "." +
         std::to_string(revision_) + nl;
    r += "Current Time   : " + GeneralDateText() + nl;
    // The log keeps the first 255 bytes of the description, while the message box shows it whole.
    r += "Error String   : " + errDescription_.substr(0, 255) + nl;
    r += "Error Number   : " + std::to_string(errNumber_) + nl;
    r += "Error Line     : " + std::to_string(errLine_) + nl;
    r += "Error Procedure: " + (stack.empty() ? std::string() : std::string(stack.back())) + nl;
    r += nl;
    r += "Procedure Stack" + nl;
    r += "---------------" + nl;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (!stack[i] || !*stack[i]) continue;
        // The number is the depth from the bottom, and the indent is two blanks per level: "Foo"
        // at i = 2 prints as "02    Foo". A skipped empty name still uses up its number.
        r += Two(static_cast<int>(i)) + std::string(2 * i, ' ') + stack[i] + nl;
    }
    r += nl;
    if (!currentOperation_.empty()) r += "Current Operation: " + currentOperation_ + nl;
    if (expandedInfo_) {
        std::error_code ec;
        r += nl + "Additional Information" + nl + "----------------------" + nl;
        r += "Current Directory: " + std::filesystem::current_path(ec).string() + nl;
        r += "App Title: Morv" + nl;
        r += "App CompanyName: " + nl;
        r += "App Major: " + std::to_string(major_) + nl;
        r += "App Minor: " + std::to_string(minor_) + nl;
        r += "App Revision: " + std::to_string(revision_) + nl;
        r += "App Path: " + logFolder_ + nl;
        r += "App ProductName: Morv" + nl;
        r += nl;
    }
    return r;
}

void ErrorHandler::WriteErrorReport(const std::vector<const char*>& stack) {
    // A log that cannot be written is ignored: the box is still shown. With
    // no data folder there is no log at all.
    if (destination_.empty()) return;
    MakeParentFolder(destination_);
    // Append mode keeps earlier reports, so the log grows until ClearLog removes it.
    std::FILE* f = std::fopen(destination_.c_str(), "ab");
    if (!f) return;
    std::string r = ReportText(stack);
    std::fwrite(r.data(), 1, r.size(), f);
    std::fclose(f);
}

static std::tm NowOf(const IClock* clock) { return (clock ? clock : &kSystemClock)->Now(); }

std::string ErrorHandler::TimeText() const {
    std::tm t = NowOf(clock_);
    return Two(t.tm_hour) + ":" + Two(t.tm_min) + ":" + Two(t.tm_sec) + "  ";
}

std::string ErrorHandler::GeneralDateText() const {
    std::tm t = NowOf(clock_);
    char b[64];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &t);
    return b;
}

void ErrorHandler::WriteTraceLine(const char* text) {
    const std::lock_guard lock(traceMutex);
    // Push tests traceOn_ without the lock, so the file may have been closed since then, or may
    // never have opened; the check under the lock settles it.
    if (!traceFile_) return;
    std::string line = TimeText() + text + "\r\n";
    std::fwrite(line.data(), 1, line.size(), traceFile_);
    // Flushed line by line, so the trace still shows the last procedure entered if the program
    // crashes.
    std::fflush(traceFile_);
}

void ErrorHandler::SetCurrentOperation(const std::string& text) {
    currentOperation_ = text;
    if (traceOn_) WriteTraceLine(text.c_str());
}

void ErrorHandler::SetTraceExecution(bool on) {
    // Starts as true so that switching the trace off cannot show the file error below.
    bool opened = true;
    {
        const std::lock_guard lock(traceMutex);
        // An open file is closed whichever way the switch goes. Switching on while already on
        // therefore starts a new, empty trace.
        if (traceFile_) {
            std::fclose(traceFile_);
            traceFile_ = nullptr;
        }
        traceOn_ = on;
        if (on) {
            tracePath_ =
                logFolder_.empty() ? std::string() : (std::filesystem::path(logFolder_) / "trace.log").string();
            std::error_code ec;
            std::filesystem::remove(tracePath_, ec);
            MakeParentFolder(tracePath_);
            traceFile_ = tracePath_.empty() ? nullptr : std::fopen(tracePath_.c_str(), "wb");
            opened = traceFile_ != nullptr;
        }
    }
    // The box and the hook run after the lock is released. Either may run traced code, whose Push
    // would lock traceMutex again on this thread and hang, since the mutex is not recursive. If
    // the file did not open, traceOn_ stays true but no lines are written.
    if (!opened && box_)
        box_->Show("Error: " + std::to_string(err::PathFileAccess) + ". Path/File access error", "TraceExecution",
                   mb::OKOnly);
    if (renderHook_) renderHook_();
}

// Returns true whatever happens, also when there is no log or it cannot be removed.
bool ErrorHandler::ClearLog() {
    std::error_code ec;
    if (!destination_.empty()) std::filesystem::remove(destination_, ec);
    return true;
}

}  // namespace morv
