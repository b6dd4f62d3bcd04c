// One include, named by the build: whether a library's include set reaches it.
#include ZEPA_PROBE_HEADER
