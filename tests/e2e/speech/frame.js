// The script of the test's frames: posts the given messages to the parent, counts pongs,
// then tells the parent it is done.
function frameScript(post) {
  let pongs = 0;
  addEventListener('message', (e) => {
    if (e.data && e.data.type === 'vumak.tts.pong') pongs++;
  });
  for (const message of post) parent.postMessage(message, '*');
  setTimeout(() => parent.postMessage({type: 'frame-done', origin: location.origin, pongs}, '*'),
             600);
}
