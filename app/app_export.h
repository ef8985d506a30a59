#pragma once
#include <QtCore/qglobal.h>

#if defined(KIVO_APP_LIBRARY)
#define KIVO_APP_EXPORT Q_DECL_EXPORT
#else
#define KIVO_APP_EXPORT Q_DECL_IMPORT
#endif
