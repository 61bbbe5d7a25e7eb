#pragma once
// The application module's start-up.
#include <QString>
#include <memory>

#include "common/engine_api.h"
#include "common/method_channel.h"

namespace plumwick {
class PlumwickApp;

// Adds a path raised with "open" to the stream of outside opens; any other
// call is ignored. Every call is answered with an empty result.
void handleOpenCall(const MethodCall& call, const MethodResult& result);

// Runs the start-up steps and fills the engine's view with the root screen.
PlumwickApp* appMain(EngineApi& engine);

// The channel the application uses for the host's file services.
MethodChannel* filesChannel();

}  // namespace plumwick
