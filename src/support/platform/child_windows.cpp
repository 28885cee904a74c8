#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <support/platform/child.hpp>
#include <support/platform/command_line.hpp>
#include <support/platform/file.hpp>
#include <support/platform/handle_windows.hpp>
#include <support/platform/wide_windows.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace support::platform {

namespace {

// A file that owns `handle`, or none (with the handle closed) when the C
// library has no descriptor left.
File file_of(HANDLE handle, int flags) {
    File file(_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY));
    if (!file.is_open()) {
        CloseHandle(handle);
    }
    return file;
}

// A pipe whose read end stays with this process and whose write end the
// child inherits.
DWORD open_pipe(File& read, File& write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, &inherit, 0)) {
        return GetLastError();
    }
    read = file_of(r, _O_RDONLY);
    write = file_of(w, _O_WRONLY);
    if (!read.is_open() || !write.is_open()) {
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    if (!SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0)) {
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

// What the reading threads share with the waiting one. Held by both, so that
// a reader still blocked when the wait gives up on it stays safe.
struct Streams {
    std::mutex mutex;
    std::array<std::string, 2> text;
    std::size_t limit = 0;
    Handle too_much{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::string timed_from;  // set `shown` once it is on standard output
    Handle shown{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

struct Reader {
    std::shared_ptr<Streams> streams;
    std::size_t which = 0;
    File pipe;
};

DWORD WINAPI read_stream(void* parameter) {
    const std::unique_ptr<Reader> reader(static_cast<Reader*>(parameter));
    std::array<char, 65536> buffer{};
    DWORD got = 0;
    while (
        ReadFile(handle_of(reader->pipe), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
        got > 0) {
        Streams& streams = *reader->streams;
        const std::lock_guard lock(streams.mutex);
        std::string& into = streams.text[reader->which];
        const std::size_t room = streams.limit - std::min(into.size(), streams.limit);
        into.append(buffer.data(), std::min<std::size_t>(room, got));
        if (reader->which == 0 && !streams.timed_from.empty() &&
            into.find(streams.timed_from) != std::string::npos) {
            SetEvent(streams.shown.value);
        }
        if (got > room) {
            SetEvent(streams.too_much.value);
            break;
        }
    }
    return 0;
}

// Set by the console's Ctrl-C, Ctrl-Break and close events while a child runs.
std::atomic<HANDLE> interrupt_event{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    if (const HANDLE handle = interrupt_event.load(); handle != nullptr) {
        SetEvent(handle);
        return TRUE;
    }
    return FALSE;
}

// The console events handled for as long as this lives.
class InterruptWatch {
  public:
    InterruptWatch() {
        interrupt_event.store(event_.value);
        installed_ = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    ~InterruptWatch() {
        if (installed_) {
            SetConsoleCtrlHandler(on_console_event, FALSE);
        }
        interrupt_event.store(nullptr);
    }
    HANDLE event() const { return event_.value; }

  private:
    Handle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool installed_ = false;
};

// A job that ends every process in it when its last handle closes, so the
// child and whatever it starts end with this program at the latest; null
// when none can be made.
HANDLE job_ending_with_us() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr &&
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Exit codes as Windows tools show them: small ones in decimal, the status
// codes of a crash (0xC0000005 and the like) in hexadecimal.
std::string describe_exit_code(DWORD code) {
    if (code >= 0xC0000000u) {
        return fmt::format("exit code: {:#x}", code);
    }
    return fmt::format("exit code: {}", code);
}

DWORD milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF));
}

// Wait until every handle of `ended` is signalled or one of `stops` is; the
// index in `stops` of the one that was, -1 when all ended, -2 at the deadline.
int wait_for(std::vector<HANDLE> ended, const std::vector<HANDLE>& stops,
             std::chrono::steady_clock::time_point deadline) {
    while (!ended.empty()) {
        std::vector<HANDLE> watched = stops;
        watched.insert(watched.end(), ended.begin(), ended.end());
        const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(watched.size()), watched.data(), FALSE,
                                                    milliseconds_until(deadline));
        if (result == WAIT_TIMEOUT) {
            return -2;
        }
        if (result < WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + watched.size()) {
            return -2;
        }
        const std::size_t index = result - WAIT_OBJECT_0;
        if (index < stops.size()) {
            return static_cast<int>(index);
        }
        ended.erase(ended.begin() + static_cast<std::ptrdiff_t>(index - stops.size()));
    }
    return -1;
}

}  // namespace

Result<Captured> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const ChildLimits& limits) {
    std::vector<std::string> argv{narrow(program.wstring())};
    argv.insert(argv.end(), args.begin(), args.end());
    std::wstring command = widen(quote_command_line(argv));

    auto streams = std::make_shared<Streams>();
    streams->limit = limits.output_bytes;
    streams->timed_from = std::string(limits.timed_from);
    std::array<File, 2> reads;
    std::array<File, 2> writes;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (const DWORD error = open_pipe(reads[i], writes[i]); error != ERROR_SUCCESS) {
            return std::unexpected(error_of(error));
        }
    }
    if (streams->too_much.value == nullptr || streams->shown.value == nullptr) {
        return std::unexpected(error_of(GetLastError()));
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (nothing.value == INVALID_HANDLE_VALUE) {
        return std::unexpected(error_of(GetLastError()));
    }

    // Watched from before the start, so that no interrupt is missed.
    const InterruptWatch watch;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.value;
    startup.hStdOutput = handle_of(writes[0]);
    startup.hStdError = handle_of(writes[1]);
    PROCESS_INFORMATION process{};
    // The program by its path (no search), the command line for its argv;
    // suspended until it is in its job.
    const std::wstring application = program.wstring();
    if (!CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
        return std::unexpected(error_of(GetLastError()));
    }
    Handle child(process.hProcess);
    Handle thread(process.hThread);
    // Closed on every return, which ends whatever the child left running.
    Handle job(job_ending_with_us());
    // Where jobs cannot nest (before Windows 8, inside another job), the
    // child alone is ended.
    const bool in_job = job.value != nullptr && AssignProcessToJobObject(job.value, child.value);
    auto end_child = [&] {
        if (!in_job || !TerminateJobObject(job.value, 1)) {
            TerminateProcess(child.value, 1);
        }
        WaitForSingleObject(child.value, INFINITE);
    };
    ResumeThread(thread.value);
    thread.reset();
    // Only the child holds the write ends now, so the reads end with it.
    for (File& write : writes) {
        (void)write.close();
    }
    nothing.reset();

    std::array<Handle, 2> readers;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        auto* reader = new Reader{streams, i, std::move(reads[i])};
        readers[i].value = CreateThread(nullptr, 0, read_stream, reader, 0, nullptr);
        if (readers[i].value == nullptr) {
            const DWORD error = GetLastError();
            delete reader;
            end_child();
            return std::unexpected(error_of(error));
        }
    }

    Captured captured;
    const std::vector<HANDLE> ending{child.value, readers[0].value, readers[1].value};
    const std::vector<HANDLE> stops{streams->too_much.value, watch.event()};
    constexpr int k_not_yet = -3;
    int stopped = k_not_yet;
    if (!limits.timed_from.empty()) {
        // Not timed until it has shown that it runs.
        std::vector<HANDLE> or_shown = stops;
        or_shown.push_back(streams->shown.value);
        stopped = wait_for(ending, or_shown, std::chrono::steady_clock::time_point::max());
        if (stopped == static_cast<int>(stops.size())) {
            stopped = k_not_yet;
        }
    }
    if (stopped == k_not_yet) {
        stopped = wait_for(ending, stops, std::chrono::steady_clock::now() + limits.time);
    }
    if (stopped != -1) {
        captured.cut = stopped == 0 ? Cut::output : stopped == 1 ? Cut::interrupt : Cut::time;
        end_child();
        // The readers end once no process holds the pipes; one that a
        // process outside the job keeps open is left to itself.
        const std::array<HANDLE, 2> reading{readers[0].value, readers[1].value};
        WaitForMultipleObjects(2, reading.data(), TRUE, 2000);
    }
    {
        const std::lock_guard lock(streams->mutex);
        captured.out = streams->text[0];
        captured.err = streams->text[1];
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(child.value, &code)) {
        return std::unexpected(error_of(GetLastError()));
    }
    captured.success = captured.cut == Cut::none && code == 0;
    captured.status = describe_exit_code(code);
    return captured;
}

}  // namespace support::platform
