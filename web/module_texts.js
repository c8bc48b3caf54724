// Added to the module (emscripten's --post-js): the field texts cross between the script and
// the module as UTF-8 with their sizes, never as C strings, so that a text holding U+0000 (a
// pasted NUL) arrives whole and the calculation says it is no number, as the window does.
// module.setText(field, text) and module.text(field) are what the page and its tests call.
(() => {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  Module["setText"] = (field, text) => {
    const bytes = encoder.encode(text);
    const at = _rimag_text_buffer(bytes.length);
    HEAPU8.set(bytes, at); // after the call: a buffer that grew may have grown the memory
    _rimag_set_text(field, at, bytes.length);
  };
  Module["text"] = (field) => {
    const at = _rimag_text(field);
    return decoder.decode(HEAPU8.subarray(at, at + _rimag_text_size(field)));
  };
})();
