/*
 * Destroys a session's edit objects where OmbraObject is a complete type.
 */
#include "WebSessionState.h"

#include "OmbraObject.h"

WebSessionState::~WebSessionState()
{
    EditOriginal.reset();
    EditObject.reset();
    Login.reset();
}
