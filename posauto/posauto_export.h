#ifndef POSAUTO_POSAUTO_EXPORT_H
#define POSAUTO_POSAUTO_EXPORT_H

// The Linux library offers the class itself; the Windows DLL offers only the
// four server entry points, so nothing is marked there.
#if !defined(_WIN32) && defined(__GNUC__)
#define POSAUTO_EXPORT __attribute__((visibility("default")))
#else
#define POSAUTO_EXPORT
#endif

#endif
