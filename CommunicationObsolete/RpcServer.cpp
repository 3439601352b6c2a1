/*
 * Defines the out-of-line destructors of the three server interfaces.
 */
#include "CommunicationObsolete/RpcServer.h"

RpcServer::~RpcServer() = default;

RpcServerEventHandler::~RpcServerEventHandler() = default;

RpcServiceFactory::~RpcServiceFactory() = default;
