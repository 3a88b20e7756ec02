/* The GMime side of the MIME parsing benchmark: parses one message from memory and decodes
   every leaf part's content, as the worker's parser does with its bodies. Returns the decoded
   bytes (so that nothing is optimised away), or -1 when the message cannot be parsed. */
#include <gmime/gmime.h>

#include <stddef.h>

void gmime_bench_init(void)
{
    g_mime_init();
}

static void decode_part(GMimeObject* parent, GMimeObject* part, gpointer data)
{
    (void)parent;
    long* total = (long*)data;
    if (!GMIME_IS_PART(part))
        return;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (!content)
        return;
    GByteArray* bytes = g_byte_array_new();
    GMimeStream* out = g_mime_stream_mem_new_with_byte_array(bytes);
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(out), FALSE);
    g_mime_data_wrapper_write_to_stream(content, out);
    *total += (long)bytes->len;
    g_object_unref(out);
    g_byte_array_free(bytes, TRUE);
}

long gmime_bench_parse(const char* data, size_t length)
{
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(data, length);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, NULL);
    long total = -1;
    if (message) {
        total = 0;
        const char* subject = g_mime_message_get_subject(message);
        total += subject ? 1 : 0;
        g_mime_message_foreach(message, decode_part, &total);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return total;
}
