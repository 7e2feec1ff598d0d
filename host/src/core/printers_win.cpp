/*
 * Lists Windows printers by running PowerShell with a fixed Get-Printer command and capturing its
 * standard output through an anonymous pipe. A reader thread drains the pipe while the calling
 * thread waits up to 15 seconds for the process, killing it on timeout. A failure to start returns
 * the system's own error text. A timeout, a missing exit code or a nonzero exit returns the fixed
 * list-failed text. Successful output goes through the shared line parser.
 */
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "core/printers.h"
#include "core/unicode_text.h"
#include "core/windows_text.h"

namespace velmor {
namespace {

constexpr DWORD kPowerShellTimeoutMs = 15000;
// The output encoding is set to UTF-8 first, so the parser receives UTF-8 names.
constexpr const wchar_t* kCommand =
    L"[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-Printer | Select-Object "
    L"-ExpandProperty Name";

std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? trim_whitespace(wide_to_utf8({buffer, length})) : std::string();
  if (buffer != nullptr) LocalFree(buffer);
  // When the system has no message for the code, the number itself is shown.
  if (text.empty()) text = "Windows hata kodu " + std::to_string(code);
  return text;
}

// By full path in the system folder: a bare name would be searched for in
// the program's own folder first.
std::wstring powershell_path() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A length of MAX_PATH or more means the folder did not fit the buffer, so an empty path is
  // returned and the caller reports the last error.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(folder, length) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

}  // namespace

PrinterList list_printers() {
  const std::wstring program = powershell_path();
  if (program.empty()) return {{}, system_error_text(GetLastError())};
  std::wstring command_line = L"\"" + program +
                              L"\" -NoProfile -NonInteractive -Command \"" + kCommand + L"\"";

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    return {{}, system_error_text(GetLastError())};
  }
  // Only the write end stays inheritable; the read end is kept by this process alone.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  // Only this call's pipe is inherited, so a PowerShell started by a
  // concurrent call cannot keep it open.
  SIZE_T list_size = 0;
  // This first call only reports the size the attribute list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  HANDLE inherited[] = {write_end};
  DWORD start_error = 0;
  BOOL started = FALSE;
  PROCESS_INFORMATION process{};
  if (InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) {
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  sizeof inherited, nullptr, nullptr)) {
      STARTUPINFOEXW startup{};
      startup.StartupInfo.cb = sizeof startup;
      startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
      startup.StartupInfo.hStdInput = nullptr;
      startup.StartupInfo.hStdOutput = write_end;
      startup.StartupInfo.hStdError = nullptr;
      startup.lpAttributeList = attributes;
      started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                               &startup.StartupInfo, &process);
    }
    // Taken before DeleteProcThreadAttributeList can overwrite the last error; it is used only
    // when the process did not start.
    start_error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
  } else {
    start_error = GetLastError();
  }
  CloseHandle(write_end);  // the child holds its own copy; EOF comes when it ends
  if (!started) {
    CloseHandle(read_end);
    return {{}, system_error_text(start_error)};
  }
  CloseHandle(process.hThread);

  std::string output;
  // Reading runs on its own thread so the child never blocks on a full pipe while this thread
  // waits for it to exit.
  std::thread reader([&] {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      output.append(buffer, count);
    }
  });
  const bool finished = WaitForSingleObject(process.hProcess, kPowerShellTimeoutMs) == WAIT_OBJECT_0;
  if (!finished) {
    TerminateProcess(process.hProcess, 1);
    // Waits for the killed process to end so its exit code is settled before the reader is joined.
    WaitForSingleObject(process.hProcess, INFINITE);
    CancelIoEx(read_end, nullptr);  // a grandchild may still hold the pipe open
  }
  reader.join();
  DWORD exit_code = 1;
  const bool have_code = GetExitCodeProcess(process.hProcess, &exit_code) != 0;
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  if (!finished || !have_code || exit_code != 0) return {{}, kPrinterListFailed};
  return {printer_names_from_output(output), {}};
}

}  // namespace velmor
