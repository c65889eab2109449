"""C++ names and the XML namespaces of the descriptions."""

import re
import unicodedata

# ---------------------------------------------------------------------------- names

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq final override import module
""".split())

# Macros of the C library, POSIX and Qt that would rewrite an identifier.
KNOWN_MACROS = set("""
NULL EOF BUFSIZ FILENAME_MAX TRUE FALSE errno stdin stdout stderr assert major minor makedev
unix linux i386 signals slots emit foreach forever Q_EMIT Q_SIGNALS Q_SLOTS CHAR_BIT INT_MAX
INT_MIN UINT_MAX LONG_MAX LONG_MIN SHRT_MAX SCHAR_MAX UCHAR_MAX DOMAIN OVERFLOW UNDERFLOW
EDOM ERANGE EINVAL ENOENT SIGINT SIGTERM SIGKILL SEEK_SET SEEK_CUR SEEK_END NAN INFINITY
offsetof setjmp va_start va_end va_arg isnan isinf signbit fpclassify RAND_MAX EXIT_SUCCESS
EXIT_FAILURE CLOCKS_PER_SEC PATH_MAX NAME_MAX MB_LEN_MAX TMP_MAX L_tmpnam
""".split())

# Member names the generated classes use themselves.
RESERVED_MEMBERS = {"TypeInfo", "StaticTypeInfo"}


def cpp_ident(name, taken=()):
    """A C++ identifier for a wire name; the wire text itself goes to the registrations."""
    text = unicodedata.normalize("NFKD", name)
    text = "".join(c for c in text if not unicodedata.combining(c))
    text = re.sub(r"[^A-Za-z0-9_]", "_", text)
    if not text or text[0].isdigit():
        text = "_" + text
    # Names with a double underscore or an underscore and a capital are the implementation's.
    text = re.sub(r"__+", "_", text)
    if re.match(r"^_[A-Z]", text):
        text = "x" + text
    while text in CPP_KEYWORDS or text in KNOWN_MACROS or text in taken:
        text += "_"
    return text


def escaped(text):
    """The inside of a C++ string literal; non-ASCII goes as universal character names."""
    out = []
    for ch in text:
        cp = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif 0x20 <= cp < 0x7F:
            out.append(ch)
        elif cp < 0x10000:
            out.append("\\u%04x" % cp)
        else:
            out.append("\\U%08x" % cp)
    return "".join(out)


def cpp_string(text):
    """A QStringLiteral for any text."""
    return 'QStringLiteral("%s")' % escaped(text)


def cpp_u16(text):
    """A UTF-16 literal for the tables; None gives an empty view (QString())."""
    return "{}" if text is None else 'u"%s"' % escaped(text)


class DescriptionError(Exception):
    pass


# ---------------------------------------------------------------------------- namespaces

STANDARD_NS = {"service", "arrays", "message"}


def ns_key(ref, where):
    if not isinstance(ref, str) or not ref:
        raise DescriptionError("%s: namespace missing" % where)
    if ref in STANDARD_NS or ref.startswith("dc:") or ref.startswith("vendor:"):
        return ref
    if ref.startswith("urn:") or "://" in ref:
        return ref
    raise DescriptionError("%s: unknown namespace %r" % (where, ref))


def ns_expr(key):
    if key == "service":
        return "::services::ns::Service()"
    if key == "arrays":
        return "::services::ns::SerializationArrays()"
    if key == "message":
        return "::services::ns::Message()"
    if key.startswith("dc:"):
        return "::services::ns::DataContract(%s)" % cpp_string(key[3:])
    if key.startswith("vendor:"):
        return "::services::ns::Vendor(%s)" % cpp_string(key[7:])
    return cpp_string(key)


def text_parts(ref, where):
    """A registered text, a literal string or [namespace, suffix], as (prefix, namespace, suffix)."""
    if isinstance(ref, str):
        return (ref, None, None)
    if isinstance(ref, list) and len(ref) == 2:
        return (None, ns_key(ref[0], where), ref[1])
    raise DescriptionError("%s: text must be a string or [namespace, suffix]" % where)
