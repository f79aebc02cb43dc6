// The platform tests' HTTP server on 127.0.0.1, built into this binary for the update's tests.
#include "platform/net/HttpTestServer.cpp"
