import { onMounted, onUnmounted } from "vue";
import { on, type BridgeEvent } from "./bridge";

// Listens to one of the program's events while the component is on screen.
// Call it before the component's own onMounted, so that nothing the mount
// starts can be missed.
export function useEvent<T = unknown>(name: string, handler: (e: BridgeEvent<T>) => void): void {
  let off: (() => void) | undefined;
  onMounted(() => {
    off = on<T>(name, handler);
  });
  onUnmounted(() => off?.());
}
