#pragma once
// The procedure tracer: a stack of the names of the running procedures, the
// error report written to "error.log" and shown in a message box, and an
// optional trace log of procedure entries.
//
// A traced procedure opens a TraceScope with its name (a string literal) at
// entry. A procedure that fails throws MorvError (through Fail), which
// snapshots the name stack at the throw; the command boundary catches it and
// calls HandleError, which reports with the stack as it stood at the fault.
// A failure therefore always reaches the caller: nothing half-built is used
// as if it were good.
//
// Each thread has a name stack of its own (work done on a thread of its own,
// offsets made side by side, never touches another thread's names, and an
// error raised there names the procedures of that thread); the settings, the
// reports and the trace file are the program's one tracer's, ErrH, set by the
// window thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace morv {

class IMessageBox;
class IClock;

// Error numbers used across the program.
namespace err {
constexpr int InvalidArgument = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int DeviceIO = 57;
constexpr int DiskFull = 61;
constexpr int InputPastEnd = 62;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
}  // namespace err

class MorvError : public std::runtime_error {
public:
    MorvError(int number, std::string description, int line = 0);
    int Number() const { return number_; }
    int Line() const { return line_; }
    const std::string& Description() const { return description_; }
    // The tracer's name stack when the error was raised, bottom first.
    const std::vector<const char*>& Stack() const { return stack_; }

private:
    int number_;
    int line_;
    std::string description_;
    std::vector<const char*> stack_;
};

// Throws MorvError with the current name stack.
[[noreturn]] void Fail(int number, const std::string& description, int line = 0);

// The position of item i of items, failing with "Subscript out of range"
// when there is no such item.
template <class Items>
std::size_t IndexIn(const Items& items, long long i) {
    if (i < 0 || static_cast<unsigned long long>(i) >= items.size())
        Fail(err::SubscriptOutOfRange, "Subscript out of range");
    return static_cast<std::size_t>(i);
}

// "error.log" in the user's data folder: where reports go unless a program
// points them elsewhere; "" when the user has no data folder (then no report
// is written to a file, and the message still reaches the user).
std::string DefaultErrorLogPath();

namespace tracer_detail {
// A thread's name stack: room for `room` names at `names` (grown out of line,
// released when the thread ends), `count` of them in use, and the highest
// slot index reported as Capacity. Constant-initialised, so a push reaches it
// without a check that it was made.
struct NameStack {
    const char** names = nullptr;
    std::size_t room = 0;
    std::size_t count = 0;
    std::size_t capacity = 10;
};
inline constinit thread_local NameStack tNames;
// Room for at least one more name on this thread's stack.
void Grow(NameStack& stack);
}  // namespace tracer_detail

class ErrorHandler {
public:
    ErrorHandler();
    ~ErrorHandler();
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;

    // Push and Pop, and the stack's readers below (CurrentProcedure, Count,
    // Capacity, Snapshot), work on the calling thread's name stack.
    void Push(const char* name) {
        tracer_detail::NameStack& s = tracer_detail::tNames;
        if (s.count == 0) s.capacity = 10;
        else if (s.count > s.capacity) s.capacity += 10;
        if (s.count >= s.room) tracer_detail::Grow(s);
        s.names[s.count++] = name;
        if (traceOn_.load(std::memory_order_relaxed)) WriteTraceLine(name);
    }
    void Pop() {
        tracer_detail::NameStack& s = tracer_detail::tNames;
        if (s.count > 0) s.names[--s.count] = nullptr;
    }

    // Back to the state of a fresh handler: empty name stack (the calling
    // thread's), no trace file, default settings, no hooks.
    void Reset();

    // Reports an error caught at a command boundary.
    void HandleError(const MorvError& e);
    // Reports an error with the stack as it stands now.
    void HandleError(int number, int line, const std::string& description);

    const std::string& Destination() const { return destination_; }
    void SetDestination(const std::string& path) { destination_ = path; }
    bool DisplayMsgOnError() const { return displayMsg_; }
    void SetDisplayMsgOnError(bool v) { displayMsg_ = v; }
    bool IncludeExpandedInfo() const { return expandedInfo_; }
    void SetIncludeExpandedInfo(bool v) { expandedInfo_ = v; }
    int MaxProcStackItems() const { return 0; }
    bool TraceExecution() const { return traceOn_.load(std::memory_order_relaxed); }
    void SetTraceExecution(bool on);
    bool ClearLog();

    const std::string& AppTitle() const { return appTitle_; }
    void SetAppTitle(const std::string& t) { appTitle_ = t; }
    const std::string& CurrentOperation() const { return currentOperation_; }
    void SetCurrentOperation(const std::string& text);
    int ErrNumber() const { return errNumber_; }
    int ErrLine() const { return errLine_; }
    const std::string& ErrDescription() const { return errDescription_; }
    const std::string& ErrProcedure() const { return errProcedure_; }

    // The name on top of the stack; empty when the stack is empty.
    std::string CurrentProcedure() const;
    int Count() const { return static_cast<int>(tracer_detail::tNames.count); }
    // Highest slot index of the name list (10, 20, ...).
    int Capacity() const { return static_cast<int>(tracer_detail::tNames.capacity); }
    std::vector<const char*> Snapshot() const;

    // Platform hooks, set by start-up (tests set fakes).
    void SetMessageBox(IMessageBox* box) { box_ = box; }
    void SetClock(const IClock* clock) { clock_ = clock; }
    // Folder of "trace.log".
    void SetLogFolder(const std::string& folder) { logFolder_ = folder; }
    // Called after the trace switch changes (the main view re-renders).
    void SetRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }
    void SetVersion(int major, int minor, int revision) {
        major_ = major;
        minor_ = minor;
        revision_ = revision;
    }

    // The texts of a report and of the message box, as they would be written.
    std::string ReportText(const std::vector<const char*>& stack) const;
    std::string MessageText(const std::string& procedure) const;

private:
    void Report(const std::vector<const char*>& stack);
    void WriteErrorReport(const std::vector<const char*>& stack);
    void WriteTraceLine(const char* text);
    std::string TimeText() const;
    std::string GeneralDateText() const;

    bool expandedInfo_ = false;
    bool displayMsg_ = true;
    int errNumber_ = 0;
    int errLine_ = 0;
    std::string errDescription_;
    std::string errProcedure_;
    std::string appTitle_;
    std::string destination_;
    std::string currentOperation_;
    // (Read by every thread that pushes a name; the trace file's lines are
    // written one at a time.)
    std::atomic<bool> traceOn_ = false;
    std::string tracePath_;
    std::FILE* traceFile_ = nullptr;
    std::string logFolder_;
    IMessageBox* box_ = nullptr;
    const IClock* clock_ = nullptr;
    std::function<void()> renderHook_;
    int major_ = 1, minor_ = 0, revision_ = 0;
};

// The program's one tracer.
extern ErrorHandler ErrH;

// Pushes a procedure name for the life of the scope.
class TraceScope {
public:
    explicit TraceScope(const char* name) { ErrH.Push(name); }
    ~TraceScope() { ErrH.Pop(); }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
};

#define MORV_TRACE_CAT2(a, b) a##b
#define MORV_TRACE_CAT(a, b) MORV_TRACE_CAT2(a, b)
#define MORV_TRACE(name) ::morv::TraceScope MORV_TRACE_CAT(morv_trace_scope_, __LINE__)(name)

// Runs a command; a MorvError (or any other exception) is reported through
// HandleError. Returns whether the command finished without error.
template <class F>
bool RunCommand(F&& f) {
    try {
        f();
        return true;
    } catch (const MorvError& e) {
        ErrH.HandleError(e);
    } catch (const std::bad_alloc&) {
        ErrH.HandleError(MorvError(err::OutOfMemory, "Out of memory"));
    } catch (const std::exception& e) {
        ErrH.HandleError(MorvError(err::InvalidArgument, e.what()));
    }
    return false;
}

}  // namespace morv
