#pragma once
// The requests of the desktop client's internet connection, byte for byte: the head of each
// (the body follows it). `cookieLine` is ApiCookieLine of the last cookie the worker set, or
// empty before the first.
#include <cstdint>
#include <string>

std::string ApiRequestGetKals(const std::string& cookieLine);
std::string ApiRequestGetUnique(const std::string& cookieLine);
// The login head and its form body (ApiLoginBody) in one text.
std::string ApiRequestLogin(const std::string& formBody, const std::string& cookieLine);
std::string ApiRequestSearch(int32_t bodyLength, const std::string& cookieLine);
// kind: a KalObjectType; "termin" for 1 and 2, "aufgabe" for 3 and 4, "ereignis" for 5 and 6.
std::string ApiRequestSave(int32_t kind, int32_t bodyLength, const std::string& cookieLine);
std::string ApiRequestGetObject(int32_t id, const std::string& cookieLine);
std::string ApiRequestGetKalRight(int32_t kalId, const std::string& cookieLine);
std::string ApiRequestGetObjects(int32_t bodyLength, const std::string& cookieLine);
std::string ApiRequestMultiOperation(int32_t bodyLength, const std::string& cookieLine);
