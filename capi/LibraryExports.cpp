/*
    Exports of the library's life cycle, version and last-error text.
*/
#include "ExportHelpers.h"
#include "TextCopy.h"

#include <type_traits>

using namespace velto::api;

void QVM_initialize (void)
{
    APIState::initialise();
}

void QVM_shutdown (void)
{
    APIState::shutdown();
}

void QVM_getLibraryVersion (char* buffer, size_t bufferSize)
{
    copyUtf8Text (QVM_LIBRARY_VERSION, buffer, bufferSize);
}

std::string QVM_getLibraryVersionStdString()
{
    return QVM_LIBRARY_VERSION;
}

void QVM_getErrorString (char* buffer, size_t bufferSize)
{
    if (auto* state = APIState::getCurrent())
        copyUtf8Text (state->lastError.toStdString(), buffer, bufferSize);
}

std::string QVM_getErrorStdString()
{
    auto* state = APIState::getCurrent();
    return state != nullptr ? state->lastError.toStdString() : std::string();
}

// Every declared export must match the function-pointer type that hosts bind it with.
#define VELTO_API_CHECK_EXPORT_TYPE(ret, name, args) \
    static_assert (std::is_same_v<decltype (&name), name##_Fn>, #name " differs from its pointer type");
VELTO_API_C_EXPORTS (VELTO_API_CHECK_EXPORT_TYPE)
#undef VELTO_API_CHECK_EXPORT_TYPE
