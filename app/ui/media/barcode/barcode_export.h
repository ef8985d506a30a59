#pragma once
#include <QtCore/qglobal.h>

#if defined(KIVO_BARCODE_LIBRARY)
#define KIVO_BARCODE_EXPORT Q_DECL_EXPORT
#else
#define KIVO_BARCODE_EXPORT Q_DECL_IMPORT
#endif
