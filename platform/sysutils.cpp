/*
 * Implements the program's text and file helpers: a Format interpreter that walks a format string
 * and takes typed values from a TVarRec list, integer parsing and printing, trimming and
 * searching, localized texts for errno values, and path-name operations. Names cross between
 * program text and the file system's UTF-8 through AnsiToSystemName and SystemNameToAnsi.
 * ResolveSystemName then matches missing components case-insensitively; FileExists,
 * DirectoryExists, DeleteFile, FileSize and the source name of RenameFile all pass through it.
 * DesktopBaseFolder, UserFolder and SettingsDir build the per-user folder from environment
 * variables or the password database and create it with mode 0700.
 */
#include "platform/sysutils.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

void Abort() { throw EAbort(); }

namespace {

// Every mismatch in Format ends here, so the message quotes the whole format rather than the
// failing spec; being [[noreturn]] lets takeInt and the switch use it where a value would
// otherwise be needed.
[[noreturn]] void FormatError(std::string_view fmt) {
  throw EConvertError(W1251("Формат \"") + AnsiString(fmt) + W1251("\" неверен или не подходит к аргументам."));
}

}  // namespace

// Plain characters are copied as they are; each '%' spec is parsed as
// [index:][-][width][.prec]type. `next` is the index of the argument to consume and moves on by
// one per use, so an index changes where all later specs read: "%1:s %s" takes arguments 1 and
// then 2. Example: Format("%-5d|", {42}) gives "42   |".
AnsiString Format(std::string_view fmt, std::initializer_list<TVarRec> args) {
  AnsiString out;
  const TVarRec* a = args.begin();
  size_t argCount = args.size(), next = 0;
  size_t i = 0;
  // Consumes one argument for a '*' width or precision; that argument must be an integer, and it
  // is taken before the value the spec prints.
  auto takeInt = [&]() -> int64_t {
    if (next >= argCount || !std::holds_alternative<int64_t>(a[next].v)) FormatError(fmt);
    return std::get<int64_t>(a[next++].v);
  };
  while (i < fmt.size()) {
    char c = fmt[i++];
    if (c != '%') { out += c; continue; }
    // A lone '%' at the very end of the format is an error.
    if (i >= fmt.size()) FormatError(fmt);
    if (fmt[i] == '%') { out += '%'; ++i; continue; }
    // [index:] [-] [width] [.prec] type
    size_t save = i;
    int num = -1;
    while (i < fmt.size() && isdigit(static_cast<unsigned char>(fmt[i]))) {
      num = (num < 0 ? 0 : num * 10) + (fmt[i] - '0');
      ++i;
    }
    if (i < fmt.size() && fmt[i] == ':' && num >= 0) { next = static_cast<size_t>(num); ++i; }
    else i = save;
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') { left = true; ++i; }
    int width = -1, prec = -1;
    if (i < fmt.size() && fmt[i] == '*') { width = static_cast<int>(takeInt()); ++i; }
    else while (i < fmt.size() && isdigit(static_cast<unsigned char>(fmt[i]))) {
      width = (width < 0 ? 0 : width * 10) + (fmt[i] - '0');
      ++i;
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      // A '.' with no digits after it means precision 0.
      prec = 0;
      if (i < fmt.size() && fmt[i] == '*') { prec = static_cast<int>(takeInt()); ++i; }
      else while (i < fmt.size() && isdigit(static_cast<unsigned char>(fmt[i]))) { prec = prec * 10 + (fmt[i] - '0'); ++i; }
    }
    // A format that ends inside a spec, such as "%5", is an error.
    if (i >= fmt.size()) FormatError(fmt);
    // The type is lowercased so that "%D" and "%S" work; upperHex keeps the one case that differs.
    char type = static_cast<char>(tolower(static_cast<unsigned char>(fmt[i])));
    bool upperHex = fmt[i] == 'X';
    ++i;
    if (next >= argCount) FormatError(fmt);
    const auto& arg = a[next++].v;
    AnsiString piece;
    char buf[512];
    switch (type) {
      case 'd': case 'u': {
        if (!std::holds_alternative<int64_t>(arg)) FormatError(fmt);
        int64_t v = std::get<int64_t>(arg);
        // 'u' keeps only the low 32 bits as unsigned: -1 prints as 4294967295.
        if (type == 'u') v = static_cast<int64_t>(static_cast<uint32_t>(v));
        // The magnitude is printed without its sign so that precision's zeros go between the sign
        // and the digits: Format("%.4d", {-7}) gives "-0007".
        snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v < 0 ? -v : v));
        piece = buf;
        if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, prec - piece.size(), '0');
        if (v < 0) piece.insert(0, 1, '-');
        break;
      }
      case 'x': {
        if (!std::holds_alternative<int64_t>(arg)) FormatError(fmt);
        int64_t v = std::get<int64_t>(arg);
        // A negative value within the 32-bit range prints as its 32-bit pattern (-1 gives
        // "FFFFFFFF"); below INT32_MIN the full 64-bit pattern is used.
        unsigned long long u = v < 0 && v >= INT32_MIN ? static_cast<uint32_t>(v) : static_cast<unsigned long long>(v);
        snprintf(buf, sizeof buf, upperHex ? "%llX" : "%llX", u);
        piece = buf;
        if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, prec - piece.size(), '0');
        break;
      }
      case 'p': {
        if (!std::holds_alternative<int64_t>(arg)) FormatError(fmt);
        // 'p' pads with zeros to at least 8 hex digits.
        snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(std::get<int64_t>(arg)));
        piece = buf;
        break;
      }
      case 's': {
        if (!std::holds_alternative<AnsiString>(arg)) FormatError(fmt);
        piece = std::get<AnsiString>(arg);
        // For 's', the precision cuts the text: "%.2s" of "abc" gives "ab".
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(prec);
        break;
      }
      // Integer arguments are accepted and converted to double. 'n' and 'm' print like 'f', in
      // fixed point with 2 decimals by default; 'g' and 'e' default to 15 digits, and 'e' writes
      // an uppercase E.
      case 'f': case 'g': case 'e': case 'n': case 'm': {
        double v;
        if (std::holds_alternative<double>(arg)) v = std::get<double>(arg);
        else if (std::holds_alternative<int64_t>(arg)) v = static_cast<double>(std::get<int64_t>(arg));
        else FormatError(fmt);
        if (type == 'g') snprintf(buf, sizeof buf, "%.*g", prec < 0 ? 15 : prec, v);
        else if (type == 'e') snprintf(buf, sizeof buf, "%.*E", prec < 0 ? 15 : prec, v);
        else snprintf(buf, sizeof buf, "%.*f", prec < 0 ? 2 : prec, v);
        piece = buf;
        break;
      }
      default:
        FormatError(fmt);
    }
    // The width pads with spaces only, on the left or (with '-') on the right; a longer piece is
    // never cut. Zero padding comes only from the precision.
    if (width > 0 && static_cast<int>(piece.size()) < width) {
      if (left) piece.append(width - piece.size(), ' ');
      else piece.insert(0, width - piece.size(), ' ');
    }
    out += piece;
  }
  return out;
}

AnsiString IntToStr(int64_t v) { return std::to_string(v); }

AnsiString IntToHex(int64_t v, int digits) {
  char buf[32];
  // `digits` is a minimum width. A negative value prints as its full 64-bit pattern, so
  // IntToHex(-1, 4) gives sixteen F's.
  snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

// Accepts surrounding blanks, an optional sign, and a '$' or "0x" prefix for hex. Decimal text
// must fit int32; hex text may reach 0xFFFFFFFF and wraps into int, so "$FFFFFFFF" yields -1. On
// failure `out` is left untouched.
bool TryStrToInt(std::string_view s, int& out) {
  AnsiString t = Trim(s);
  if (t.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (t[0] == '-' || t[0] == '+') { neg = t[0] == '-'; i = 1; }
  int64_t v = 0;
  bool hex = false;
  if (i < t.size() && t[i] == '$') { hex = true; ++i; }
  else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { hex = true; i += 2; }
  // A sign or prefix with no digits after it ("-", "$", "0x") fails.
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i) {
    int d;
    char c = t[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * (hex ? 16 : 10) + d;
    if (hex ? v > 0xFFFFFFFFLL : v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (!hex && (v > INT32_MAX || v < INT32_MIN)) return false;
  // Going through uint32 is what wraps hex values above INT32_MAX into negative ints.
  out = static_cast<int>(static_cast<uint32_t>(v));
  return true;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(Format(W1251("\"%s\" не является целым числом."), {AnsiString(s)}));
  return v;
}

int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

// Every byte up to and including the space, control characters included, counts as a blank; the
// unsigned cast keeps Windows-1251 letters (bytes of 0x80 and up) from comparing as negative and
// being stripped.
AnsiString Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return AnsiString(s.substr(b, e - b));
}

AnsiString TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return AnsiString(s.substr(b));
}

AnsiString TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return AnsiString(s.substr(0, e));
}

// A count of zero or less gives an empty string.
AnsiString StringOfChar(char c, int count) { return count > 0 ? AnsiString(count, c) : AnsiString(); }

int Pos(std::string_view sub, std::string_view s) {
  // An empty `sub` gives 0, the same as not found.
  if (sub.empty()) return 0;
  size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Matches are replaced left to right without overlap, and the search resumes after each match, so
// inserted text is never searched again: replacing "aa" with "b" in "aaa" gives "ba". An empty
// `from` returns the text unchanged, since it would match at every position.
AnsiString StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return AnsiString(s);
  AnsiString out;
  size_t i = 0;
  for (;;) {
    size_t p = s.find(from, i);
    if (p == std::string_view::npos) break;
    out.append(s.substr(i, p - i));
    out.append(to);
    i = p + from.size();
  }
  out.append(s.substr(i));
  return out;
}

AnsiString SysErrorMessage(int err) {
  // The reasons in the user's language: the C library's texts are English in the C locale.
  static const struct {
    int err;
    const char* text;
  } kReasons[] = {
      {EPERM, "Операция не разрешена."},
      {ENOENT, "Нет такого файла или папки."},
      {EINTR, "Операция прервана."},
      {EIO, "Ошибка ввода-вывода."},
      {ENXIO, "Нет такого устройства или адреса."},
      {E2BIG, "Слишком длинный список аргументов."},
      {ENOEXEC, "Это не исполняемый файл."},
      {EBADF, "Неверный дескриптор файла."},
      {EAGAIN, "Ресурс временно недоступен."},
      {ENOMEM, "Недостаточно памяти."},
      {EACCES, "Отказано в доступе."},
      {EFAULT, "Неверный адрес."},
      {EBUSY, "Устройство или ресурс занято."},
      {EEXIST, "Файл уже существует."},
      {EXDEV, "Нельзя переместить файл на другое устройство."},
      {ENODEV, "Нет такого устройства."},
      {ENOTDIR, "Часть пути не является папкой."},
      {EISDIR, "Это папка."},
      {EINVAL, "Недопустимый аргумент."},
      {ENFILE, "Открыто слишком много файлов в системе."},
      {EMFILE, "Открыто слишком много файлов."},
      {ETXTBSY, "Файл занят."},
      {EFBIG, "Файл слишком велик."},
      {ENOSPC, "На устройстве не осталось места."},
      {ESPIPE, "Файл не допускает перемещения по нему."},
      {EROFS, "Файловая система доступна только для чтения."},
      {EMLINK, "Слишком много ссылок."},
      {EPIPE, "Канал закрыт."},
      {ENAMETOOLONG, "Слишком длинное имя файла."},
      {ENOLCK, "Нет свободных блокировок."},
      {ENOSYS, "Функция не поддерживается."},
      {ENOTEMPTY, "Папка не пуста."},
      {ELOOP, "Слишком много уровней символьных ссылок."},
      {EOVERFLOW, "Значение слишком велико."},
      {EOPNOTSUPP, "Операция не поддерживается."},
      {ETIMEDOUT, "Время ожидания истекло."},
      {ECONNREFUSED, "В соединении отказано."},
      {EHOSTUNREACH, "Узел недоступен."},
      {ESTALE, "Файл на сетевом диске больше недоступен."},
      {EDQUOT, "Превышена дисковая квота."},
      {ECANCELED, "Операция отменена."},
  };
  // A linear search; a number missing from the table falls through to a generic message that shows
  // the number.
  for (const auto& r : kReasons)
    if (r.err == err) return W1251(r.text);
  return Format(W1251("Системная ошибка %d."), {err});
}

// "/a/b.txt" gives "/a/" here, "/a" from ExtractFileDir and "b.txt" from ExtractFileName; with no
// delimiter the path is empty and the name is the whole input.
AnsiString ExtractFilePath(std::string_view name) {
  size_t p = name.rfind(PathDelim);
  return p == std::string_view::npos ? AnsiString() : AnsiString(name.substr(0, p + 1));
}

AnsiString ExtractFileDir(std::string_view name) {
  size_t p = name.rfind(PathDelim);
  if (p == std::string_view::npos) return AnsiString();
  // A file directly under the root keeps "/" as its folder rather than an empty string.
  if (p == 0) return "/";
  return AnsiString(name.substr(0, p));
}

AnsiString ExtractFileName(std::string_view name) {
  size_t p = name.rfind(PathDelim);
  return AnsiString(p == std::string_view::npos ? name : name.substr(p + 1));
}

AnsiString ExtractFileExt(std::string_view name) {
  // Searching for either '.' or '/' stops a dot inside a folder name from counting: "/a.d/file"
  // has no extension, while "x.tar.gz" gives ".gz".
  size_t p = name.find_last_of("./");
  if (p == std::string_view::npos || name[p] != '.') return AnsiString();
  return AnsiString(name.substr(p));
}

AnsiString ChangeFileExt(std::string_view name, std::string_view ext) {
  size_t p = name.find_last_of("./");
  // With no extension, the new one is appended: ChangeFileExt("notes", ".txt") gives "notes.txt".
  if (p == std::string_view::npos || name[p] != '.') return AnsiString(name) + AnsiString(ext);
  return AnsiString(name.substr(0, p)) + AnsiString(ext);
}

AnsiString ExpandFileName(std::string_view name) {
  AnsiString full(name);
  if (full.empty() || full[0] != PathDelim) {
    std::vector<char> buf(4096);
    // The buffer doubles on ERANGE until the current folder fits; any other failure returns the
    // name unexpanded, which may still be relative.
    while (!::getcwd(buf.data(), buf.size())) {
      if (errno != ERANGE) return full;  // no current folder to start from
      buf.resize(buf.size() * 2);
    }
    full = SystemNameToAnsi(buf.data()) + PathDelim + full;
  }
  // "." and empty parts go, ".." takes the part before it away (never the root).
  std::vector<AnsiString> parts;
  // Starting at 1 skips the leading delimiter, and `<=` lets the last part be handled:
  // "/a/./b/../c/" leaves parts a and c, giving "/a/c".
  for (size_t i = 1; i <= full.size();) {
    size_t e = full.find(PathDelim, i);
    if (e == AnsiString::npos) e = full.size();
    AnsiString part = full.substr(i, e - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = e + 1;
  }
  AnsiString r;
  for (const AnsiString& p : parts) r += PathDelim + p;
  // When every part is gone, as for "/..", the result is the root.
  if (r.empty()) r = AnsiString(1, PathDelim);
  return r;
}

AnsiString IncludeTrailingPathDelimiter(std::string_view s) {
  AnsiString r(s);
  // An empty string becomes "/".
  if (r.empty() || r.back() != PathDelim) r += PathDelim;
  return r;
}

AnsiString ExcludeTrailingPathDelimiter(std::string_view s) {
  AnsiString r(s);
  while (r.size() > 1 && r.back() == PathDelim) r.pop_back();
  return r;
}

std::string AnsiToSystemName(std::string_view name) { return AnsiToUtf8(name); }

AnsiString SystemNameToAnsi(std::string_view name) {
  bool lost = false;
  // Characters that Windows-1251 cannot hold become '?', and that same text appears in the error
  // message.
  AnsiString r = Utf8ToAnsi(name, '?', &lost);
  if (lost)
    throw EConvertError(W1251("В имени файла \"") + r +
                        W1251("\" есть символы, которых нет в кодовой странице Windows-1251."));
  return r;
}

namespace {

// stat follows symbolic links; `st` is written only on success.
bool StatExists(const std::string& p, struct stat* st = nullptr) {
  struct stat s;
  if (::stat(p.c_str(), &s) != 0) return false;
  if (st) *st = s;
  return true;
}

}  // namespace

std::string ResolveSystemName(std::string_view name) {
  std::string sys = AnsiToSystemName(name);
  // The fast path: a name that already exists, or an empty one, is returned as is.
  if (sys.empty() || StatExists(sys)) return sys;
  // Walk component by component, matching each missing one case-insensitively.
  std::string result;
  size_t i = 0;
  if (sys[0] == '/') { result = "/"; i = 1; }
  while (i <= sys.size()) {
    size_t e = sys.find('/', i);
    if (e == std::string::npos) e = sys.size();
    std::string comp = sys.substr(i, e - i);
    if (!comp.empty()) {
      std::string candidate = result + comp;
      // A component that exists as written is kept; a missing one is searched for in its parent
      // folder by comparing lowercased Windows-1251 forms, and the first match in readdir order
      // wins. For "/home/u/Notes.TXT", a file named notes.txt gives "/home/u/notes.txt".
      if (!StatExists(candidate)) {
        std::string dir = result.empty() ? "." : result;
        bool found = false;
        if (DIR* d = opendir(dir.c_str())) {
          std::string want = AnsiLowerCase(Utf8ToAnsi(comp));
          while (dirent* de = readdir(d)) {
            if (AnsiLowerCase(Utf8ToAnsi(de->d_name)) == want) {
              candidate = result + de->d_name;
              found = true;
              break;
            }
          }
          closedir(d);
        }
        // The original name is returned rather than a partial result, so the caller's own stat or
        // open fails on the name it asked for.
        if (!found) return sys;
      }
      result = candidate;
      // The delimiter is added only while more input follows, so a trailing '/' in the name
      // survives.
      if (e < sys.size()) result += '/';
    }
    i = e + 1;
  }
  return result;
}

bool FileExists(std::string_view name) {
  struct stat st;
  // A directory does not count as a file here, and DirectoryExists is its exact opposite.
  return StatExists(ResolveSystemName(name), &st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view name) {
  struct stat st;
  return StatExists(ResolveSystemName(name), &st) && S_ISDIR(st.st_mode);
}

// Runs mkdir on each prefix ending at '/' and then on the whole path. Starting at 1 avoids making
// "" for an absolute path; EEXIST is ignored so existing parents pass. The final stat is needed
// because EEXIST is also reported for a plain file with that name. The name is converted but not
// case-resolved.
bool ForceDirectories(std::string_view name, unsigned Mode) {
  std::string p = AnsiToSystemName(ExcludeTrailingPathDelimiter(name));
  if (p.empty()) return false;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (::mkdir(part.c_str(), static_cast<mode_t>(Mode)) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return StatExists(p, &st) && S_ISDIR(st.st_mode);
}

bool DeleteFile(std::string_view name) { return ::unlink(ResolveSystemName(name).c_str()) == 0; }

bool RenameFile(std::string_view from, std::string_view to) {
  // Only the source name is resolved; the target is converted exactly as given, so the new name
  // keeps the case the caller wrote.
  return ::rename(ResolveSystemName(from).c_str(), AnsiToSystemName(to).c_str()) == 0;
}

int64_t FileSize(std::string_view name) {
  struct stat st;
  // A directory's st_size is returned as well; only a failed stat gives -1.
  if (!StatExists(ResolveSystemName(name), &st)) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::string DesktopBaseFolder(const char* XdgVar, const char* HomeDefault) {
  // Only an absolute path counts: a relative one would move with the current folder.
  if (const char* x = getenv(XdgVar); x && x[0] == '/') return x;
  std::string home;
  if (const char* h = getenv("HOME"); h && *h) {
    home = h;
  } else {
    // Without HOME the account's own home folder; never a shared folder that another user
    // could have made first.
    std::vector<char> buf(16384);
    // Only an absolute pw_dir is taken; a failed or empty lookup leaves `home` empty for the throw
    // below.
    passwd pw{}, *found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  if (home.empty())
    throw EInOutError(W1251("Не удаётся найти домашнюю папку пользователя: переменная HOME не задана, а в базе "
                            "пользователей её нет."));
  return home + "/" + HomeDefault;
}

AnsiString UserFolder(const char* OverrideVar, const char* XdgVar, const char* HomeDefault) {
  std::string dir;
  // The override variable is used exactly as written, without the absolute-path check that
  // DesktopBaseFolder applies to the XDG variable.
  if (const char* v = getenv(OverrideVar); v && *v) dir = v;
  else dir = DesktopBaseFolder(XdgVar, HomeDefault) + "/vantry-tarn";
  AnsiString ansi = Utf8ToAnsi(dir);
  // The folders made here hold the user's settings and notes: only the user may enter them.
  ForceDirectories(ansi, 0700);
  return ExcludeTrailingPathDelimiter(ansi);
}

AnsiString SettingsDir() {
  // The trailing delimiter lets callers append a file name directly.
  return IncludeTrailingPathDelimiter(UserFolder("VANTRY_TARN_CONFIG_DIR", "XDG_CONFIG_HOME", ".config"));
}
