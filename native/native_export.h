#pragma once
#include <QtCore/qglobal.h>

#if defined(KIVO_NATIVE_LIBRARY)
#define KIVO_NATIVE_EXPORT Q_DECL_EXPORT
#else
#define KIVO_NATIVE_EXPORT Q_DECL_IMPORT
#endif
