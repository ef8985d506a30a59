#pragma once
#include <QtCore/qglobal.h>

#if defined(KIVO_BASE_LIBRARY)
#define KIVO_BASE_EXPORT Q_DECL_EXPORT
#else
#define KIVO_BASE_EXPORT Q_DECL_IMPORT
#endif
