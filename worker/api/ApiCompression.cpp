/*
 * Packs and unpacks whole bodies in memory with zlib, one complete stream per call. Both
 * directions write into an output vector that grows whenever zlib fills it and is cut at the end
 * to the bytes really produced. Growing can move the vector's storage, so zlib's output pointer is
 * set anew after each resize.
 */
#include "ApiCompression.h"

#include <zlib.h>

int DeflateBuffer(const unsigned char* input, size_t length, ApiBytes& output)
{
    output.assign(ApiZlibStep, 0);
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        output.clear();
        return ApiInflateOk;
    }
    z.next_in = const_cast<unsigned char*>(input);
    z.avail_in = input ? uInt(length) : 0;
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    auto grow = [&] {
        // The bytes already written are the size less zlib's free rest; this has to be taken
        // before the resize changes the size.
        size_t used = output.size() - z.avail_out;
        output.resize(output.size() + ApiZlibStep);
        z.next_out = output.data() + used;
        z.avail_out = uInt(output.size() - used);
    };
    while (z.avail_in > 0) {
        deflate(&z, Z_NO_FLUSH);
        // Free output left over means zlib has taken all input; with none left it may still hold
        // data back, so the buffer grows first.
        if (z.avail_out > 0)
            break;
        grow();
    }
    for (;;) {
        int rc = deflate(&z, Z_FINISH);
        if (rc == Z_STREAM_END || rc == Z_STREAM_ERROR)
            break;
        if (z.avail_out == 0)
            grow();
    }
    output.resize(output.size() - z.avail_out);
    deflateEnd(&z);
    return ApiInflateOk;
}

int InflateBuffer(const unsigned char* input, size_t length, ApiBytes& output, size_t limit)
{
    output.clear();
    if (input == nullptr || length == 0)
        return ApiInflateOk;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return ApiInflateOk;
    z.next_in = const_cast<unsigned char*>(input);
    z.avail_in = uInt(length);
    size_t produced = 0;
    int result = ApiInflateOk;
    for (;;) {
        if (produced == output.size()) {
            if (output.size() >= limit) {
                // Full at the limit: refused when the stream still gives a byte.
                unsigned char probe;
                z.next_out = &probe;
                z.avail_out = 1;
                inflate(&z, Z_NO_FLUSH);
                if (z.avail_out == 0)
                    result = ApiInflateTooLarge;
                break;
            }
            // With a limit of 25000 the sizes go 10000, 20000, 25000; the next full buffer leads
            // to the probe above.
            output.resize(output.size() + ApiZlibStep < limit ? output.size() + ApiZlibStep : limit);
        }
        z.next_out = output.data() + produced;
        z.avail_out = uInt(output.size() - produced);
        int rc = inflate(&z, Z_NO_FLUSH);
        produced = output.size() - z.avail_out;
        if (rc != Z_OK || z.avail_out > 0)
            break;   // the end, a damaged stream, or all input taken
    }
    inflateEnd(&z);
    if (result == ApiInflateTooLarge)
        output.clear();
    else
        output.resize(produced);
    return result;
}
