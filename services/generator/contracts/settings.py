"""Where the generated code goes: its C++ namespace and the include prefix of its headers."""

CPPNS = "services"
PREFIX = "services"
