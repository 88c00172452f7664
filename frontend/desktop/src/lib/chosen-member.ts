import { ref } from "vue";
import { Members, type MemberInfo } from "../api/member";

// The member a popup's form is for: picked from the search box, or read by
// id when the window is opened for (or switched to) a member; an id that
// names no live member leaves the form without one and says so.
export function useChosenMember() {
  const member = ref<MemberInfo | null>(null);
  const memberFailure = ref("");

  async function chooseMember(id: number) {
    try {
      member.value = await Members.get(id);
      memberFailure.value = "";
    } catch {
      member.value = null;
      memberFailure.value = `会员 #${id} 不存在或已删除`;
    }
  }
  function pickMember(m: MemberInfo) {
    member.value = m;
    memberFailure.value = "";
  }

  return { member, memberFailure, chooseMember, pickMember };
}
