// The entry point of quillmoor-pdf-engine.so, the only symbol it exports.
#include "ui/pdf/WebPageEngine.h"

extern "C" Q_DECL_EXPORT PageEngine *quillmoor_create_page_engine()
{
    return new WebPageEngine();
}
