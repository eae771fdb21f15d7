// The page's side of the browser backend: each call hands over to the page object given to the module
// as Module.page (platform/web/page/page.js), so this glue holds no state of its own.
mergeInto(LibraryManager.library, {
  web_draw_pixels: function (rgba, width, height) {
    Module.page.drawPixels(HEAPU8.buffer, rgba, width, height);
  },
  web_set_title: function (title) {
    Module.page.setTitle(UTF8ToString(title));
  },
  web_clock_ms: function () {
    return Module.page.clockMs() >>> 0;
  },
  web_message_box: function (text, caption) {
    Module.page.messageBox(UTF8ToString(text), UTF8ToString(caption));
  },
  web_audio_start: function (frames, channels, rate) {
    return Module.page.audioStart(frames, channels, rate) ? 1 : 0;
  },
  web_audio_heard_seconds: function () {
    return Module.page.audioHeardSeconds();
  },
  web_audio_stop: function () {
    Module.page.audioStop();
  },
  web_frame_shown: function (t, frame) {
    Module.page.frameShown(t, frame);
  },
  web_mark_span: function (name, start, end) {
    performance.measure(UTF8ToString(name), { start: start, end: end });
  },
  web_wait_frame: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      requestAnimationFrame(function () {
        wakeUp();
      });
    });
  },
  web_wait_for_start: function (music) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.waitForStart(music !== 0, function () {
        wakeUp();
      });
    });
  },
  web_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(function () {
        if (!Module.page.abandoned) wakeUp(); // a run the page gave up stays asleep
      }, 0);
    });
  },
  web_suspend: function () {
    return Asyncify.handleSleep(function () {});
  },
});
